/*
 * Registers the board's C++ types with the script binder, mostly as small lambdas that forward to
 * one member. A script fills in a shared piece record, hands it to `addChessFactory` and gets the
 * piece id back through its callback; from then on it fetches the component by id and drives it
 * directly. The bindings keep no state of their own and work on the registry's static members or
 * on the object passed in.
 */
#include "board/ChessBindings.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "assets/ModelInfo.h"
#include "board/ChessBase.h"
#include "board/ChessData.h"
#include "board/ChessMgr.h"
#include "board/MahDesk.h"
#include "world/GameUtil.h"

namespace {

// Every registered column of the model record, readable by its field name. The records are
// shared by every piece that uses the model, so scripts only read them.
void RegisterModelInfo(lua::Binder& b) {
  using KivBundle::ModelInfo;
  auto cls = b.cls<ModelInfo>("KivBundle.ModelInfo");
  // `FieldsOf` yields a descriptor per reflected field and the comma fold calls `prop` once for
  // each, so a field added to the record's reflection list appears here without an edit. The
  // lambda copies the member pointer because `field` is only a reference into the tuple. Its
  // deduced return type makes the getter return a copy.
  std::apply(
      [&](const auto&... field) { (cls.prop(field.name, [m = field.member](ModelInfo& o) { return o.*m; }), ...); },
      mj::reflect::FieldsOf<ModelInfo>());
}

// A script function as the created callback; a released function is skipped.
ChessBase::CreatedCallback Created(lua::Function<void(int64_t)> fn) {
  // An invalid function becomes an empty callback, the same value that the overload without a
  // callback passes.
  if (!fn.valid()) return nullptr;
  return [fn](int64_t id) {
    // The check is repeated because the piece is built later from a queue, and the script may
    // release the function in between.
    if (fn.valid()) fn(id);
  };
}

// The pieces as scripts drive them: by id through ChessMgr, colours as "r,g,b,a" text.
void RegisterPieces(lua::Binder& b) {
  using engine::Vector3;
  // `LookAt` is overloaded in C++, so its yaw and direction forms get separate script names; for
  // `Visible` the lambda's argument picks the setter. `reloadChess` passes no completion, so a
  // script learns the result from call id 17.
  b.cls<ChessBase>("ChessBase")
      .method("ID", [](ChessBase& c) { return c.ID(); })
      .method("Initilized", [](ChessBase& c) { return c.Initilized(); })
      .method("IsDispose", [](ChessBase& c) { return c.IsDispose(); })
      .method("Prefab", [](ChessBase& c) { return c.Prefab(); })
      .method("Position", [](ChessBase& c) { return c.Position(); })
      .method("SetPosition", [](ChessBase& c, const Vector3& p) { c.SetPosition(p); })
      .method("SetLocalPosition", [](ChessBase& c, const Vector3& p) { c.SetLocalPosition(p); })
      .method("SetBodyRotate", [](ChessBase& c, const Vector3& e) { c.SetBodyRotate(e); })
      .method("LookAt", [](ChessBase& c, float yaw) { c.LookAt(yaw); })
      .method("LookAtDir", [](ChessBase& c, const Vector3& dir) { c.LookAt(dir); })
      .method("LookAtId", [](ChessBase& c, int64_t id) { c.LookAtId(id); })
      .method("doLookAtId", [](ChessBase& c) { c.doLookAtId(); })
      .method("SelectorColor",
              [](ChessBase& c, const std::string& t) { c.SelectorColor(GameUtil::StringToColor32(t)); })
      .method("LaiColor", [](ChessBase& c, const std::string& t) { c.LaiColor(GameUtil::StringToColor32(t)); })
      .method("BgColor", [](ChessBase& c, const std::string& t) { c.BgColor(GameUtil::StringToColor32(t)); })
      .method("ChangeMaterial",
              [](ChessBase& c, const std::string& shader, const std::string& c1, const std::string& c2) {
                c.ChangeMaterial(shader, GameUtil::StringToColor32(c1), GameUtil::StringToColor32(c2));
              })
      .method("SetActive", [](ChessBase& c, bool v) { c.SetActive(v); })
      .method("Visible", [](ChessBase& c, bool v) { c.Visible(v); })
      .method("PlayAnimation", [](ChessBase& c, int32_t a) { c.PlayAnimation(a); })
      .method("reloadChess", [](ChessBase& c, int32_t model) { c.reloadChess(model, nullptr); });
  b.cls<MahDesk, ChessBase>("MahDesk")
      .method("SetIndicatorDir", [](MahDesk& d, int32_t pos) { d.SetIndicatorDir(pos); })
      .method("SetIndicatorTextDir", [](MahDesk& d, float angle) { d.SetIndicatorTextDir(angle); })
      .method("setActiveDownText", [](MahDesk& d, bool v) { d.setActiveDownText(v); })
      .method("setCutDown", [](MahDesk& d, int32_t s) { d.setCutDown(s); })
      .method("UpStrip", [](MahDesk& d) { d.UpStrip(); })
      .method("setPlayDetail", [](MahDesk& d, const std::string& url) { d.setPlayDetail(url); })
      .method("ChangeDeskColor",
              [](MahDesk& d, const std::string& t) { d.ChangeDeskColor(GameUtil::StringToColor32(t)); })
      .method("CutDownText", [](MahDesk& d) {
        // Without a text mesh the result is an empty string, the same as for a mesh whose text is
        // empty.
        engine::TextMesh* t = d.cutDownTextMesh();
        return t != nullptr ? t->text() : std::string();
      });
  // The registry and the creation queue. A script registers the record and queues the piece;
  // the created callback receives the piece id once the piece is built.
  b.cls<ChessMgr>("ChessMgr")
      .fn("SetMainPos", [](int32_t pos) { ChessMgr::SetMainPos(pos); })
      .fn("addChessFactory",
          [](std::shared_ptr<ChessData> data, lua::Function<void(int64_t)> created) {
            // The next line reads the record's id, so a null record is refused before anything is
            // registered or queued.
            if (!data) throw std::runtime_error("ChessMgr.addChessFactory: no record");
            // The record enters the registry before the piece is queued, because a piece finds its
            // data there by id. The key is the id at this moment: a script that sets ID 7, calls
            // this and then writes ID 9 still has the record filed under 7.
            ChessMgr::Chesss.AddData(data->id, data);
            ChessMgr::addChessFactory(data, Created(std::move(created)));
          })
      .fn("addChessFactory",
          [](std::shared_ptr<ChessData> data) {
            // The same order holds without a callback: check, register, queue.
            if (!data) throw std::runtime_error("ChessMgr.addChessFactory: no record");
            ChessMgr::Chesss.AddData(data->id, data);
            ChessMgr::addChessFactory(data, nullptr);
          })
      .fn("removeChessFactory", [](int64_t id) { ChessMgr::removeChessFactory(id); })
      .fn("RemoveData", [](int64_t id) { ChessMgr::Chesss.RemoveData(id); })
      .fn("RemoveAll", [] { ChessMgr::Chesss.RemoveAll(); })
      .fn("HasChess", [](int64_t id) { return ChessMgr::Chesss.HasChess(id); })
      .fn("GetChess", [](int64_t id) { return ChessMgr::Chesss.GetChess(id); })
      .fn("GetDesk", [] { return ChessMgr::Chesss.GetChess<MahDesk>(ChessMgr::Chesss.DeskID); })
      .fn("Count", [] { return static_cast<int32_t>(ChessMgr::Chesss.AllChess().size()); })
      .sprop("DeskID", [] { return ChessMgr::Chesss.DeskID; })
      .sprop("MainPos", [] { return ChessMgr::Chesss.MainPos; });
}

}  // namespace

void RegisterChessBindings(lua::Binder& b) {
  RegisterModelInfo(b);
  // Scripts build records with ChessData() or ChessData.New() and hand them over by reference:
  // the registry keeps the very object, so later writes from the script reach the pieces.
  b.cls<ChessData>("ChessData")
      .fn("New", [] { return std::make_shared<ChessData>(); })
      .prop(
          "ID", [](ChessData& d) { return d.ID(); }, [](ChessData& d, int32_t v) { d.ID(v); })
      .prop(
          "Type", [](ChessData& d) { return d.Type(); }, [](ChessData& d, int32_t v) { d.Type(v); })
      .prop(
          "SkinId", [](ChessData& d) { return d.SkinId(); }, [](ChessData& d, int32_t v) { d.SkinId(v); })
      .prop(
          "OwnerPos", [](ChessData& d) { return d.OwnerPos(); }, [](ChessData& d, int32_t v) { d.OwnerPos(v); })
      .prop(
          "Color", [](ChessData& d) { return d.Color(); }, [](ChessData& d, int32_t v) { d.Color(v); })
      .prop(
          "Value", [](ChessData& d) { return d.Value(); }, [](ChessData& d, int32_t v) { d.Value(v); })
      .prop("Model", [](ChessData& d) { return d.Model(); })
      .fn("ChangModel", &ChessData::ChangModel);
  // The registry functions take `ChessData`, whose `Model` property returns the model record, so
  // both types are registered before the functions that use them.
  RegisterPieces(b);
}
