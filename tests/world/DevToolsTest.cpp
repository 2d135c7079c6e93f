// The developer tools: the error window, the frame-rate label and the JSON export tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ByteArray.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "support/PlayerFixture.h"
#include "world/ExportTools.h"
#include "world/Fps.h"
#include "world/TraceFrame.h"

using engine::GUI;
using engine::GUIDrawKind;
using engine::LogType;

namespace {

// Checks the developer tools by their output: the error window and the frame-rate label through
// the draw list that GUI keeps, the exporters through the files they write. A GUI test logs or
// steps frames, reads the drawn commands by kind, and clicks buttons by their text. An export test
// writes a JSON source, exports it and reads the binary back in the order it was written. GUI and
// the error queue are static state shared by the tests, so both are cleared before and after each
// one.
class DevToolsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    GUI::Reset();
    TraceFrame::Clear();
    engine::Screen::SetResolution(720, 1280);
  }
  void TearDown() override {
    TraceFrame::Clear();
    GUI::Reset();
    PlayerFixture::TearDown();
  }
  static std::vector<std::string> Texts(GUIDrawKind kind) { return GUI::DrawnTexts(kind); }
  // Gives null when no button with this text was drawn. The pointer refers to an entry of the draw
  // list, so read it before another frame is stepped.
  static const engine::GUIDrawCommand* Button(const std::string& text) {
    for (const auto& c : GUI::DrawList()) {
      if (c.kind == GUIDrawKind::Button && c.text == text) return &c;
    }
    return nullptr;
  }
  // The click takes effect in the frame stepped here. What it changes is drawn one frame later, so
  // callers step once more before they look at the window. A failed ASSERT leaves only this
  // helper, not the calling test.
  void Click(const std::string& text) {
    const engine::GUIDrawCommand* b = Button(text);
    ASSERT_NE(b, nullptr) << text;
    GUI::SimulateClick(engine::Vector2(b->rect.x + 1, b->rect.y + 1));
    StepFrames(1);
  }
};

TEST_F(DevToolsTest, ErrorsQueueInTheRedWindowOneAtATime) {
  engine::GameObject::Create("app")->AddComponent<TraceFrame>();
  TraceFrame::LogCallback("careful", "w", LogType::Warning);
  TraceFrame::LogCallback("maybe", "a", LogType::Assert);
  StepFrames(1);
  EXPECT_TRUE(Texts(GUIDrawKind::Window).empty());  // a warning never opens the window

  // Both errors are queued before a frame runs, yet only the older one may show. Its text is the
  // message, a line break and the stack trace.
  TraceFrame::LogCallback("first", "at a", LogType::Error);
  TraceFrame::LogCallback("second", "at b", LogType::Exception);
  StepFrames(1);
  EXPECT_EQ(Texts(GUIDrawKind::Window), std::vector<std::string>{"错误"});
  EXPECT_EQ(Texts(GUIDrawKind::TextArea), std::vector<std::string>{"first\nat a"});
  const auto& list = GUI::DrawList();
  EXPECT_EQ(list[0].kind, GUIDrawKind::Window);
  EXPECT_EQ(list[0].rect, engine::Rect(0, 0, 550, 400));
  EXPECT_EQ(list[0].backgroundColor, engine::Color::red());
  // The buttons sit against the window's lower right corner: 440 + 100 ends 10 short of the width
  // 550, 330 + 100 leaves a gap of 10 between them, and 364 + 30 ends 6 above the bottom at 400.
  EXPECT_EQ(Button("继续")->rect, engine::Rect(440, 364, 100, 30));
  EXPECT_EQ(Button("全部取消")->rect, engine::Rect(330, 364, 100, 30));

  Click("继续");
  StepFrames(1);
  EXPECT_EQ(Texts(GUIDrawKind::TextArea), std::vector<std::string>{"second\nat b"});
  Click("全部取消");
  StepFrames(1);
  EXPECT_TRUE(TraceFrame::stack.empty());
  EXPECT_TRUE(Texts(GUIDrawKind::Window).empty());
}

// Once the queue is full, later errors are dropped instead of pushing out the first ones, which
// tend to show the cause. With a cap of N the last entry kept is therefore e(N-1). The line break
// is added even when the stack trace is empty.
TEST_F(DevToolsTest, TheErrorQueueIsCappedKeepingTheFirstErrors) {
  for (int i = 0; i < 250; ++i) TraceFrame::LogCallback("e" + std::to_string(i), "", LogType::Error);
  ASSERT_EQ(TraceFrame::stack.size(), TraceFrame::kMaxStack);
  EXPECT_EQ(TraceFrame::stack.front(), "e0\n");
  EXPECT_EQ(TraceFrame::stack.back(), "e" + std::to_string(TraceFrame::kMaxStack - 1) + "\n");
}

TEST_F(DevToolsTest, TheFrameRateLabelMeasuresOverItsWindow) {
  auto* fps = engine::GameObject::Create("fps")->AddComponent<Fps>();
  AdvanceSeconds(1.0);
  EXPECT_NEAR(fps->currFPS, 60.0f, 2.0f);
  StepFrames(1);
  const std::vector<std::string> labels = Texts(GUIDrawKind::Label);
  ASSERT_EQ(labels.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(labels[0].rfind("FPS:", 0), 0u);
  EXPECT_NE(labels[0].find('.'), std::string::npos);
  // The dot and two digits make 3 characters, as in "60.00".
  EXPECT_EQ(labels[0].size() - labels[0].find('.'), 3u);  // two decimals
  EXPECT_EQ(GUI::DrawList()[0].textColor, engine::Color::green());
}

// ---- export tools ---------------------------------------------------------------------------------

class ExportTest : public DevToolsTest {
 protected:
  std::string Src(const std::string& text) { return WriteFile(persistentPath(), "conf/Table.txt", text); }
  static std::vector<uint8_t> Bytes(const std::string& path) {
    std::string s = ReadFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  // Counts regular files only. A folder is left out, which the failed-write test relies on.
  size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
};

// Each element is written as a pair of strings, its Id and its compact JSON. An element without an
// Id still writes an empty string, so a reader can keep taking strings two at a time. The numeric
// Id 7 comes out as the text 7.
TEST_F(ExportTest, AListBecomesCountIdAndJsonPerElement) {
  const std::string src = Src(R"([{"Id": 7, "name": "东"}, {"v": 1}, {"v": 2}])");
  ExportList::export_(src, false);
  KivCommon::Utils::ByteArray in(Bytes(src + "_bin"));
  EXPECT_EQ(in.ReadInt(), 3);
  EXPECT_EQ(in.ReadUTFString(), "7");
  EXPECT_EQ(in.ReadUTFString(), R"({"Id":7,"name":"东"})");
  EXPECT_EQ(in.ReadUTFString(), "");
  EXPECT_EQ(in.ReadUTFString(), R"({"v":1})");
  EXPECT_EQ(in.ReadUTFString(), "");
  EXPECT_EQ(in.ReadUTFString(), R"({"v":2})");
  EXPECT_EQ(in.BytesAvailable(), 0);
}

// Only the values are written, without their keys, and in source order: b comes before a. A string
// value keeps its JSON quotes, unlike the Id of a list element.
TEST_F(ExportTest, AnObjectBecomesCountAndMemberValues) {
  const std::string src = Src(R"({"b": [1, 2], "a": "x"})");
  ExportObj::export_(src, false);
  KivCommon::Utils::ByteArray in(Bytes(src + "_bin"));
  EXPECT_EQ(in.ReadInt(), 2);
  EXPECT_EQ(in.ReadUTFString(), "[1,2]");
  EXPECT_EQ(in.ReadUTFString(), "\"x\"");
  const std::string empty = WriteFile(persistentPath(), "conf/Empty.txt", "{}");
  ExportObj::export_(empty, false);
  // An empty object still writes its count, a four-byte zero.
  EXPECT_EQ(Bytes(empty + "_bin"), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST_F(ExportTest, ExportingTwiceLeavesOneBinaryFileAndOverrideReplacesTheSource) {
  const std::string src = Src(R"([{"Id": "a"}])");
  ExportList::export_(src, false);
  Src(R"([{"Id": "a"}, {"Id": "b"}])");
  ExportList::export_(src, false);
  EXPECT_EQ(KivCommon::Utils::ByteArray(Bytes(src + "_bin")).ReadInt(), 2);
  // The source and its _bin file. The second export replaced the first one's output.
  EXPECT_EQ(FilesIn(persistentPath() + "/conf"), 2u);
  // With true the binary replaces the JSON source itself, and the _bin file from before stays, so
  // the folder still holds two files.
  ExportList::export_(src, true);
  KivCommon::Utils::ByteArray in(Bytes(src));
  EXPECT_EQ(in.ReadInt(), 2);
  EXPECT_EQ(in.ReadUTFString(), "a");
  EXPECT_EQ(FilesIn(persistentPath() + "/conf"), 2u);  // no temporary file is left
}

TEST_F(ExportTest, BadInputWritesNothingAndLogsAnError) {
  engine::Debug::ClearRecent();
  ExportList::export_(persistentPath() + "/missing.txt", false);
  EXPECT_TRUE(engine::Debug::RecentContains("文件不存在", LogType::Error));
  ExportList::export_("", false);

  const std::string obj = Src(R"({"Id": 1})");
  ExportList::export_(obj, false);  // an object is not a list
  EXPECT_FALSE(std::filesystem::exists(obj + "_bin"));
  EXPECT_TRUE(engine::Debug::RecentContains("is not a JSON list", LogType::Error));
  // Override mode must leave the source alone when the export fails, since it is the only copy of
  // the data.
  ExportList::export_(obj, true);
  EXPECT_EQ(ReadFile(obj), R"({"Id": 1})");

  // Drops the errors logged above, so the next check can match only the broken file's message.
  engine::Debug::ClearRecent();
  const std::string broken = WriteFile(persistentPath(), "conf/Broken.txt", "{oops");
  ExportObj::export_(broken, false);
  EXPECT_TRUE(engine::Debug::RecentContains("解析失败，可能是错误的JSon文件", LogType::Error));
  EXPECT_FALSE(std::filesystem::exists(broken + "_bin"));
}

TEST_F(ExportTest, AFailedWriteKeepsWhatWasThere) {
  const std::string src = Src(R"([{"Id": 1}])");
  // The target name is taken by a folder with a file in it: the rename over it fails.
  WriteFile(persistentPath(), "conf/Table.txt_bin/keep", "k");
  engine::Debug::ClearRecent();
  ExportList::export_(src, false);
  EXPECT_TRUE(engine::Debug::RecentContains("cannot write", LogType::Error));
  EXPECT_EQ(ReadFile(src + "_bin/keep"), "k");
  EXPECT_EQ(ReadFile(src), R"([{"Id": 1}])");
  // The one file is the source. The _bin folder is not counted, and a leftover temporary file
  // would make it two.
  EXPECT_EQ(FilesIn(persistentPath() + "/conf"), 1u);  // the temporary file is gone
}

}  // namespace
