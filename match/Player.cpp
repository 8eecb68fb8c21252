#include "match/Player.h"

#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "ui/InGameReadyPanel.h"

#include <string>

namespace {

constexpr float kPlayerSpeed = 8.3f;
constexpr float kKeySpeed = 40.0f;         // units a second, straight along the world axes
constexpr float kPathAhead = 2.0f;         // the path asked for ends this far along the heading
constexpr float kPathRequestPeriod = 0.2f; // while no drag resets the count-down
constexpr const char* kFallbackModel = "TT_zombie_M_01";

} // namespace

void Player::Init(const std::vector<std::any>& args) {
    _MoveSpeed = kPlayerSpeed;
    // The one checked lookup of the stored costume, shared with the ready screen: an id the table
    // does not hold falls back to costume 0 there.
    if (const auto* row = InGameReadyPanel::SelectedCostume(); row != nullptr && !row->model.empty()) {
        ModelName = row->model;
    } else {
        dv::Log::Warning(std::string("Player: no costume to wear; wearing ") + kFallbackModel, this);
        ModelName = kFallbackModel;
    }
    Unit::Init(args);
}

void Player::Update() {
    const float dt = dv::Time::DeltaTime();
    if (cachedTransform) {
        dv::Vector3 move;
        if (dv::Input::GetKey(dv::Key::A)) {
            move += dv::Vector3(-kKeySpeed, 0.0f, 0.0f) * dt;
        }
        if (dv::Input::GetKey(dv::Key::D)) {
            move += dv::Vector3(kKeySpeed, 0.0f, 0.0f) * dt;
        }
        if (dv::Input::GetKey(dv::Key::W)) {
            move += dv::Vector3(0.0f, 0.0f, kKeySpeed) * dt;
        }
        if (dv::Input::GetKey(dv::Key::S)) {
            move += dv::Vector3(0.0f, 0.0f, -kKeySpeed) * dt;
        }
        if (move != dv::Vector3::zero) {
            cachedTransform->Translate(move);
        }
        if (MoveTargetLook != dv::Vector3::zero) {
            TargetPosUpdateDelay -= dt;
            if (TargetPosUpdateDelay <= 0.0f) {
                TargetPosUpdateDelay = kPathRequestPeriod;
                CalculatePath(cachedTransform->Position() + MoveTargetLook * kPathAhead, false);
            }
            MoveUpdate = true;
        }
    }
    Unit::Update();
}
