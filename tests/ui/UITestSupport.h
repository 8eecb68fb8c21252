// Shared set-up of the panel manager tests: a world, a temporary resources folder with the
// shipped UI root and panel layouts written by each test, and a probe panel that records what
// it saw.
#pragma once

#include "foundation/FoundationComponents.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/ui/UIComponents.h"
#include "platform/world/WorldComponents.h"
#include "services/ServicesComponents.h"
#include "tests/support/ResourceFolder.h"
#include "tests/support/TestWorld.h"
#include "ui/GameUIComponents.h"
#include "ui/UIBasePanel.h"
#include "ui/UIMgr.h"

#include <gtest/gtest.h>

#include <any>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace uitest {

// A panel that remembers what its hooks saw, and answers back navigation as told.
class ProbePanel : public UIBasePanel {
public:
    size_t paramsAtInit = 99;
    int lateInits = 0;
    UIParams paramsAtLateInit;
    PrevReturnType prevAnswer = PrevReturnType::None;

    void Init() override { paramsAtInit = parameters.size(); }
    void LateInit() override {
        UIBasePanel::LateInit();
        ++lateInits;
        paramsAtLateInit = parameters;
    }
    PrevReturnType Prev() override { return prevAnswer; }
};

inline std::string ReadShipped(const std::string& relative) {
    std::ifstream in(std::string(DV_DEFAULT_RESOURCES_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void RegisterEverything() {
    RegisterFoundationComponents();
    dv::RegisterWorldComponents();
    dv::RegisterUIComponents();
    RegisterGameUIComponents();
    RegisterServicesComponents(); // the promotion panel and the offline social screens
    dv::ComponentRegistry::Register<ProbePanel, UIBasePanel>("ProbePanel");
}

class UIMgrFixture : public ::testing::Test {
protected:
    UIMgrFixture() {
        RegisterEverything();
        res.Write("UI/UIRoot.prefab", ReadShipped("UI/UIRoot.prefab"));
    }

    // Writes the layout "UI/<path>" with a ProbePanel of these settings. `fields` adds more panel
    // fields ("\"Popup\": true"); `children` adds child nodes.
    void WritePanel(const std::string& path, UIMgr::UIType type, UIMgr::ShowOption option,
                    const std::string& fields = "", const std::string& children = "") {
        std::string text = "{\"name\": \"" + path + "\", \"layer\": \"UILayer\", \"components\": [" +
                           "{\"type\": \"UIPanel\"}, {\"type\": \"ProbePanel\", \"UIType\": " +
                           std::to_string(static_cast<int>(type)) +
                           ", \"ShowOption\": " + std::to_string(static_cast<int>(option)) +
                           (fields.empty() ? "" : ", " + fields) + "}]" +
                           (children.empty() ? "" : ", \"children\": [" + children + "]") + "}";
        res.Write("UI/" + path + ".prefab", text);
    }

    // Opens `path` and runs its first frame; the panel of the new (or shown) object.
    ProbePanel* OpenAndStep(const std::string& path, UIParams args = {}) {
        dv::GameObject* go = UIMgr::Open(path, std::move(args));
        world.Step();
        return go != nullptr ? go->GetComponent<ProbePanel>() : nullptr;
    }

    UIMgr& mgr() { return *UIMgr::instance(); }

    // Names of ShowingPanels, front first.
    std::vector<std::string> Showing() {
        std::vector<std::string> names;
        for (const auto& ref : mgr().ShowingPanels) {
            names.push_back(ref ? ref->gameObject().Name() : std::string("<dead>"));
        }
        return names;
    }

    dvtest::TestWorld world;
    dvtest::ResourceFolder res;
};

using Names = std::vector<std::string>;

} // namespace uitest
