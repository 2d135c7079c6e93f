// Declares ChessEntity and the piece kinds on it: MahEntity (the tiles), MahDice and AudioEntity.
#pragma once
// ChessEntity: the piece kind that the tiles, the dice and the sound pieces share. When the
// model arrives it gets a box collider sized from its model record (on the model object, so the
// screen pick finds the piece object as the collider's parent), the piece gets its audio widget,
// and the tile's three marks become reachable: the face (a texture offset on the "mahjong"
// renderer's material, read from the tile number in the image name), the corner mark (the
// "SanJiao_Lai" child and its sprite) and the ting mark ("_TingTex" on the "mahjong"
// material). It also sets a light direction on the model's materials.
//
// A piece without a model record (the capsule stand-in) gets a collider of kDefaultBox. Marks
// that scripts ask for from inside the created callback hold: the marks are reset before that
// callback runs. A sprite answer applies only when it answers the piece's latest request of its
// mark, so a late answer of an older request never overwrites a newer mark.
//
// MahEntity (tiles and every other plain piece), MahDice (the dice) and AudioEntity (sound
// pieces) are the concrete kinds; RegisterKinds hands them to the creation queue.
#include <cstdint>
#include <memory>
#include <string>

#include "board/ChessBase.h"
#include "effects/IEffectActor.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Texture.h"
#include "ui/UICallback.h"
#include "world/AudioWidget.h"
#include "world/ICloseUpTarget.h"

class ChessEntity : public ChessBase, public IEffectActor, public mj::ICloseUpTarget {
 public:
  // The collider of a piece whose record has no model record.
  static inline const engine::Vector3 kDefaultBox{1.0f, 1.0f, 1.0f};
  static constexpr const char* kFaceRenderer = "mahjong";
  static constexpr const char* kCornerName = "SanJiao_Lai";
  static constexpr const char* kNoCorner = "common_snone";

  // Sounds through the audio widget; nothing before the model has arrived.
  void PlayAudio(const std::string& audioName, float volume) override;
  void StopAudio() override;
  void onModelSpawned(engine::GameObject* o) override;
  // Before the created callback: the collider, the audio widget, the corner node and the
  // marks reset to their initial state.
  void initilized() override;
  void Dispose() override;

  // IEffectActor
  IEffectActor* EffectActor() override { return this; }
  int64_t ID() override { return ChessBase::ID(); }
  bool Initilized() override { return ChessBase::Initilized(); }
  engine::Vector3 Forward() override { return ChessBase::Forward(); }
  engine::Vector3 Position() override { return ChessBase::Position(); }
  float EffectScale() override;
  float SelectedScale() override;
  float BillBoardHight() override;
  engine::Transform* Transform() override { return ChessBase::Transform(); }
  engine::GameObject* Prefab() override { return ChessBase::Prefab(); }
  engine::GameObject* ModelObject() override { return ChessBase::Prefab(); }
  // Half the size y of the box collider; 0 before the model (and its collider) arrived.
  float BeamLift() override;

  virtual void ChangeCardImage(const std::string& imageUrl);
  virtual void ChangeCardCorner(const std::string& imageUrl);
  virtual void ChangeTingCorner(const std::string& imageUrl);
  // (width, height, volume) of the model record; kDefaultBox without one.
  virtual engine::Vector3 getColliderBox();
  virtual void setColliderBox();
  // The piece object and its whole tree to `layer` (the close-up moves a piece to the Npc layer
  // and back to Role); "TransparentFX" and "Title" objects keep theirs.
  void ChangeLayer(int32_t layer) override;

  engine::BoxCollider* CC() const { return boxc.get(); }
  void setAudioWidget();
  AudioWidget* audioWidget() const { return _audioWidget.get(); }
  void changeMahUv(const std::string& imageUrl);
  void onLoadSprite(const std::string& id, std::shared_ptr<engine::Sprite> sprite);
  void onLoadCornerSprite(const std::string& id, std::shared_ptr<engine::Sprite> sprite);
  void onLoadTingSprite(const std::string& id, std::shared_ptr<engine::Sprite> sprite);
  // "lightDir" = (dir, 0) on the first material of every renderer of the snapshot.
  void setLightDir(const engine::Vector3& dir);
  // From the main camera (the object tagged "MainCamera"): its forward turned 10 degrees about
  // its right axis, negated; nothing without one.
  void initLightDir();

  // The texture offset a face image name gives; false when it leaves the face unchanged.
  static bool FaceOffset(const std::string& imageUrl, engine::Vector2& offset);
  const std::string& corner() const { return _corner; }
  engine::Transform* cornerTransform() const { return _cornerTs.get(); }
  bool useuv = true;

  // Registers the dice, the sound piece and the tile kind with the creation queue.
  static void RegisterKinds();

 protected:
  ChessEntity() = default;
  ChessEntity(const ChessEntity& other) : ChessBase(other) {}

  // The first material of each snapshot renderer on an object named `name`.
  template <class F>
  void ForRenderers(const char* name, F&& f);
  void ApplyCorner(const std::shared_ptr<engine::Sprite>& sprite);
  void ApplyTing(const std::shared_ptr<engine::Sprite>& sprite);
  KivUI::SpriteCallback CornerCallback();
  KivUI::SpriteCallback TingCallback();
  KivUI::SpriteCallback FaceCallback();

  engine::Handle<AudioWidget> _audioWidget;
  std::string _corner = kNoCorner;
  engine::Handle<engine::Transform> _cornerTs;
  engine::Handle<engine::BoxCollider> boxc;
  std::string _ting;  // the ting mark last asked for
  std::string _face;  // the face sprite last asked for (without useuv)
};

class MahEntity : public ChessEntity {
 public:
  std::shared_ptr<ChessData> Data() override;
  void doInitilize() override { ChessEntity::doInitilize(); }
};
ENGINE_COMPONENT(MahEntity)

class MahDice : public ChessEntity {
 public:
  std::shared_ptr<ChessData> Data() override;
  // With an animator, the integer parameter "action"; without one nothing moves.
  void PlayAnimation(int32_t action) override;
};
ENGINE_COMPONENT(MahDice)

// The sound piece (type 5): a piece whose sounds go through its audio widget.
class AudioEntity : public ChessEntity {
 public:
  std::shared_ptr<ChessData> Data() override;
};
ENGINE_COMPONENT(AudioEntity)
