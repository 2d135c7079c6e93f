/*
 * Checks that pointer events reach 3D colliders through a camera, and what keeps them away. The
 * fixture builds an event system, a camera carrying the physics raycaster and a box that counts
 * presses; tests then ask the event system what lies on top at a screen point. The event system
 * has static state, so it is reset before and after each test.
 */
#include "platform/ui/PhysicsRaycaster.h"

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LayerMask.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Events.h"
#include "platform/ui/Image.h"
#include "support/PlayerFixture.h"

using namespace engine;
using namespace engine::ui;

namespace {

class DownRecorder : public Behaviour, public IPointerDownHandler {
 public:
  int downs = 0;
  void OnPointerDown(PointerEventData&) override { ++downs; }
};

class PhysicsRaycasterTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    EventSystem::Reset();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto* cam = GameObject::Create("cam");
    // Ten units back along z, so that the box at the origin lies in front of the camera.
    cam->transform()->position(Vector3(0, 0, -10));
    camera_ = cam->AddComponent<Camera>();
    raycaster_ = cam->AddComponent<PhysicsRaycaster>();
    box_ = GameObject::Create("box");
    box_->AddComponent<BoxCollider>();
    rec_ = box_->AddComponent<DownRecorder>();
  }
  void TearDown() override {
    EventSystem::Reset();
    PlayerFixture::TearDown();
  }
  // Projects the world origin, where the box sits, to the screen, so no screen size has to be
  // assumed.
  Vector2 Centre() const {
    Vector3 p = camera_->WorldToScreenPoint(Vector3::zero());
    return Vector2(p.x, p.y);
  }
  Camera* camera_ = nullptr;
  PhysicsRaycaster* raycaster_ = nullptr;
  GameObject* box_ = nullptr;
  DownRecorder* rec_ = nullptr;
};

}  // namespace

TEST_F(PhysicsRaycasterTest, PointerReachesAColliderSeenThroughTheCamera) {
  StepFrames(1);
  EXPECT_EQ(EventSystem::RaycastTop(Centre()), box_);
  EventSystem::Click(Centre());
  EXPECT_EQ(rec_->downs, 1);
  EXPECT_EQ(EventSystem::RaycastTop(Vector2(1, 1)), nullptr);  // beside the box
}

TEST_F(PhysicsRaycasterTest, MasksDisabledRaycastersAndTheUiInFrontStopIt) {
  box_->layer(LayerMask::NameToLayer("UI"));
  // Clears the one bit of the box's layer and keeps the others, so the box is filtered out by
  // layer alone.
  raycaster_->eventMask = ~(1 << LayerMask::NameToLayer("UI"));
  EXPECT_EQ(EventSystem::RaycastTop(Centre()), nullptr);
  // All bits set, so that in the next step only the disabled raycaster can be the reason for a
  // miss.
  raycaster_->eventMask = -1;
  raycaster_->enabled(false);
  EXPECT_EQ(EventSystem::RaycastTop(Centre()), nullptr);
  // Must be on again before the cover is added, so that the box can be hit and the image has to
  // win over it.
  raycaster_->enabled(true);
  auto* canvas = uitest::MakeCanvas();
  canvas->gameObject()->AddComponent<GraphicRaycaster>();
  auto* cover = uitest::MakeRect(canvas->transform(), "cover", 2000, 3000);
  cover->gameObject()->AddComponent<Image>();
  EXPECT_EQ(EventSystem::RaycastTop(Centre()), cover->gameObject());
}
