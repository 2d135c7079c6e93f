#pragma once
// Shared by the bundle tests: packs the fixture source folders under tests/fixtures/assets/src
// into bundles with the mjpack tool (built beside the test programs), writes manifests, and
// registers a small component that prefabs in the fixtures carry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Fields.h"
#include "support/Fixtures.h"
#include "support/ToolRun.h"

namespace assettest {

namespace fs = std::filesystem;

inline const std::string kSources = std::string(MJ_FIXTURES) + "/assets/src";

inline std::string MjpackPath() { return mjtest::ToolPath("mjpack"); }

inline int RunMjpack(const std::string& args) { return mjtest::RunTool("mjpack", args).rc; }

// mjpack bundle <folder> <out>; fails the test when the tool fails.
inline void Pack(const std::string& folder, const std::string& out) {
  ASSERT_TRUE(fs::exists(MjpackPath())) << "build the mjpack target first: " << MjpackPath();
  ASSERT_EQ(RunMjpack("bundle '" + folder + "' '" + out + "'"), 0) << folder;
}

// Packs the fixture bundle `rel` (e.g. "models/tile") to root/rel.
inline void PackFixture(const std::string& rel, const std::string& root) {
  Pack(kSources + "/" + rel, root + "/" + rel);
}

inline const std::vector<std::string>& FixtureBundles() {
  static const std::vector<std::string> all = {"models/tile", "shader/common", "textures/face", "audio/ding",
                                               "scenes/table"};
  return all;
}

// mjpack manifest <root> <root>/<name>.mainfest
inline void WriteManifest(const std::string& root, const std::string& name) {
  ASSERT_EQ(RunMjpack("manifest '" + root + "' '" + root + "/" + name + ".mainfest'"), 0);
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A component with one field of each kind; records what Awake saw.
class FixtureMarker : public engine::Behaviour {
 public:
  int32_t value = 0;
  std::string label;
  double weight = 0;
  bool lit = false;
  int32_t valueAtAwake = -1;
  void Awake() override { valueAtAwake = value; }
  void OnSerialize(engine::FieldWriter& out) const override {
    out.Write("value", value);
    out.Write("label", std::string_view(label));
    out.Write("weight", weight);
    out.Write("lit", lit);
  }
  void OnDeserialize(const engine::FieldReader& in) override {
    in.Read("value", value);
    in.Read("label", label);
    in.Read("weight", weight);
    in.Read("lit", lit);
  }
};
ENGINE_COMPONENT(FixtureMarker)

}  // namespace assettest
