#include "board/ChessBindings.h"

#include <memory>
#include <tuple>

#include "assets/ModelInfo.h"
#include "board/ChessData.h"

namespace {

// Every registered column of the model record, readable by its field name. The records are
// shared by every piece that uses the model, so scripts only read them.
void RegisterModelInfo(lua::Binder& b) {
  using KivBundle::ModelInfo;
  auto cls = b.cls<ModelInfo>("KivBundle.ModelInfo");
  std::apply([&](const auto&... field) { (cls.prop(field.name, [m = field.member](ModelInfo& o) { return o.*m; }), ...); },
             mj::reflect::FieldsOf<ModelInfo>());
}

}  // namespace

void RegisterChessBindings(lua::Binder& b) {
  RegisterModelInfo(b);
  // Scripts build records with ChessData() or ChessData.New() and hand them over by reference:
  // the registry keeps the very object, so later writes from the script reach the pieces.
  b.cls<ChessData>("ChessData")
      .fn("New", [] { return std::make_shared<ChessData>(); })
      .prop("ID", [](ChessData& d) { return d.ID(); }, [](ChessData& d, int32_t v) { d.ID(v); })
      .prop("Type", [](ChessData& d) { return d.Type(); }, [](ChessData& d, int32_t v) { d.Type(v); })
      .prop("SkinId", [](ChessData& d) { return d.SkinId(); }, [](ChessData& d, int32_t v) { d.SkinId(v); })
      .prop("OwnerPos", [](ChessData& d) { return d.OwnerPos(); }, [](ChessData& d, int32_t v) { d.OwnerPos(v); })
      .prop("Color", [](ChessData& d) { return d.Color(); }, [](ChessData& d, int32_t v) { d.Color(v); })
      .prop("Value", [](ChessData& d) { return d.Value(); }, [](ChessData& d, int32_t v) { d.Value(v); })
      .prop("Model", [](ChessData& d) { return d.Model(); })
      .fn("ChangModel", &ChessData::ChangModel);
}
