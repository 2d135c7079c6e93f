/*
 * Feeds small documents and attribute strings to the parser and pins down what comes back, above
 * all how failures are told. Text becomes an element tree, and a tree becomes a table keyed by the
 * id child of each record. The file overloads do both steps in one call. Relative paths depend on
 * a root folder held by the parser class itself, so the fixture sets it before each test body
 * runs.
 */
#include "foundation/XMLParser.h"

#include <gtest/gtest.h>

#include "support/FilesTestUtil.h"

using filestest::TempDir;
using KivUtils::XMLParser;

class XmlTest : public ::testing::Test {
 protected:
  void SetUp() override { XMLParser::SetRootPath(dir.path()); }
  TempDir dir;
};

TEST_F(XmlTest, ReaderBuildsTheElementTree) {
  // The input mixes a byte order mark, a declaration, a doctype, comments and both quote styles,
  // none of which may show up in the tree. Text around child elements is joined with CDATA, so
  // "text" and "<raw>" become one string.
  auto root = XMLParser::LoadXML(
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE t><!-- c --><root a=\"1 &amp; 2\" b='&#x41;'>"
      "text<child/><![CDATA[<raw>]]><!-- skip --><x>&lt;&#233;&gt;</x></root>");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->tag, "root");
  EXPECT_EQ(root->Attribute("a"), "1 & 2");
  EXPECT_EQ(root->Attribute("b"), "A");
  EXPECT_EQ(root->text, "text<raw>");
  ASSERT_EQ(root->children.size(), 2u);
  // An element with nothing inside has no text at all, which differs from having an empty string.
  EXPECT_FALSE(root->children[0].text);
  EXPECT_EQ(root->children[1].text, "<\xC3\xA9>");
}

TEST_F(XmlTest, MalformedDocumentsGiveNothing) {
  for (const char* bad :
       {"", "<a>", "<a></b>", "<a b=1/>", "<a>&bogus;</a>", "<a/><b/>", "text", "<a><!-- </a>", "<a>&#0;</a>"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(XMLParser::LoadXML(bad));
  }
  // A very long run of opening brackets must end in the same empty result as the short cases.
  EXPECT_FALSE(XMLParser::LoadXML(std::string(100000, '<')));
}

TEST_F(XmlTest, TextKeyedTableKeepsFirstRecordsAndFields) {
  // The id is trimmed and left out of the record. The first of two equal fields wins, so hp is 20,
  // and the second record with id 1 is dropped whole. hp_i and hp stay separate keys here.
  auto root = XMLParser::LoadXML(
      "<t><r><id> 1 </id><hp_i>10</hp_i><hp>20</hp><hp>30</hp><e/></r>"
      "<r><id>2</id><name>b</name></r><r><id>1</id><hp_i>99</hp_i></r></t>");
  ASSERT_TRUE(root);
  auto table = XMLParser::LoadMap(*root);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table["1"], (XMLParser::Record{{"hp_i", "10"}, {"hp", "20"}, {"e", ""}}));
  EXPECT_EQ(table["2"]["name"], "b");
  EXPECT_THROW(XMLParser::LoadMap(*XMLParser::LoadXML("<t><r/></t>")), std::runtime_error);
}

TEST_F(XmlTest, NumberKeyedTableFoldsTypeSuffixes) {
  // Here the suffix is cut off before fields are compared, so hp_i claims hp with 10 and the later
  // 20 is ignored. A bare _i keeps its name, and the childless skip element yields no record.
  auto root = XMLParser::LoadXML(
      "<t><r><id>1</id><hp_i>10</hp_i><hp>20</hp><_i>x</_i><speed_f>1.5</speed_f></r><skip/>"
      "<r><id>1</id><hp>99</hp></r><r><id>-3</id></r></t>");
  ASSERT_TRUE(root);
  auto table = XMLParser::LoadIntMap(*root, "t.xml");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[1], (XMLParser::Record{{"hp", "10"}, {"_i", "x"}, {"speed", "1.5"}}));
  EXPECT_TRUE(table.count(-3));
  EXPECT_THROW(XMLParser::LoadIntMap(*XMLParser::LoadXML("<t><r><id>x</id></r></t>"), ""), std::invalid_argument);
}

TEST_F(XmlTest, FileLoadsUseTheRootFolderAndReportFailures) {
  filestest::Write(dir / "cfg/items.xml", "<t><r><id>7</id><n>seven</n></r></t>");
  filestest::Write(dir / "cfg/bad.xml", "<t><r><id>x</id></r></t>");
  EXPECT_EQ(XMLParser::LoadText("missing.xml"), "");
  EXPECT_FALSE(XMLParser::Load("missing.xml"));
  XMLParser::IntTable ints;
  EXPECT_FALSE(XMLParser::LoadIntMap("missing.xml", false, ints));
  // The id "x" makes the tree overload throw; the file overload turns that into false.
  EXPECT_FALSE(XMLParser::LoadIntMap("cfg\\bad.xml", false, ints));
  ASSERT_TRUE(XMLParser::LoadIntMap("cfg\\items.xml", false, ints));
  EXPECT_EQ(ints[7]["n"], "seven");
  XMLParser::IntTable outer;
  // With true the path is taken as given, not looked up under the root.
  ASSERT_TRUE(XMLParser::LoadIntMap(dir / "cfg/items.xml", true, outer));
  XMLParser parser;
  std::string key;
  auto table = parser.LoadMap("cfg/items.xml", key);
  // The key is the file name without folder or extension.
  EXPECT_EQ(key, "items");
  EXPECT_EQ(table["7"]["n"], "seven");
  XMLParser::TextTable map;
  EXPECT_FALSE(parser.LoadMap("missing.xml", map));
  // This overload returns the table itself, so a missing file is reported by throwing, not by
  // false.
  EXPECT_THROW(parser.LoadMap("missing.xml", key), std::runtime_error);
}

TEST_F(XmlTest, AttributeParsers) {
  EXPECT_EQ(XMLParser::ParseInt(std::nullopt), 0);
  EXPECT_EQ(XMLParser::ParseInt("x"), 0);
  EXPECT_EQ(XMLParser::ParseInt(" -12 "), -12);
  // Beyond the 32-bit range ParseInt falls back to 0, as it does for text that is no number;
  // ParseLong throws on bad text instead.
  EXPECT_EQ(XMLParser::ParseInt("99999999999"), 0);
  EXPECT_EQ(XMLParser::ParseLong("99999999999"), 99999999999);
  EXPECT_THROW(XMLParser::ParseLong("1.5"), std::invalid_argument);
  EXPECT_FLOAT_EQ(XMLParser::ParseFloat("2.5e1"), 25.0f);
  EXPECT_THROW(XMLParser::ParseFloat("0x10"), std::invalid_argument);
  EXPECT_FALSE(XMLParser::ParseBool("0"));
  EXPECT_TRUE(XMLParser::ParseBool("2"));
  EXPECT_FALSE(XMLParser::ParseBool(""));
  EXPECT_THROW(XMLParser::ParseBool("true"), std::invalid_argument);

  auto v = XMLParser::ParseVector3("1,2");
  EXPECT_EQ(std::make_tuple(v.x, v.y, v.z), std::make_tuple(1.0f, 2.0f, 0.0f));
  v = XMLParser::ParseVector3("1,x,3");
  // Reading stops at the first component that is no number, so the valid 3 after it is dropped
  // too.
  EXPECT_EQ(std::make_tuple(v.x, v.y, v.z), std::make_tuple(1.0f, 0.0f, 0.0f));
  v = XMLParser::ParseVector3("");
  EXPECT_EQ(std::make_tuple(v.x, v.y, v.z), std::make_tuple(0.0f, 0.0f, 0.0f));
  v = XMLParser::ParseVector2("3,4,9");
  EXPECT_EQ(std::make_tuple(v.x, v.y, v.z), std::make_tuple(3.0f, 4.0f, 0.0f));
  // Two components are the minimum here, while a third is ignored.
  EXPECT_THROW(XMLParser::ParseVector2("3"), std::invalid_argument);
  auto c = XMLParser::ParseColor(std::nullopt);
  // No colour given means opaque white; a given colour must have its alpha as well.
  EXPECT_EQ(std::make_tuple(c.r, c.g, c.b, c.a), std::make_tuple(1.0f, 1.0f, 1.0f, 1.0f));
  c = XMLParser::ParseColor("0.5,0,1,0.25");
  EXPECT_EQ(std::make_tuple(c.r, c.a), std::make_tuple(0.5f, 0.25f));
  EXPECT_THROW(XMLParser::ParseColor("1,1,1"), std::invalid_argument);
}

TEST_F(XmlTest, ElementParsers) {
  auto e = XMLParser::LoadXML("<e name=\"n\" text=\"Hello[n][color='red']x[color]\" dur=\"1.5\" id=\"12\" skin=\"\"/>");
  ASSERT_TRUE(e);
  EXPECT_EQ(XMLParser::ParseName(*e), "n");
  // [n] becomes a line break, an opening colour tag changes its brackets, and a bare [color]
  // becomes the closing tag.
  EXPECT_EQ(XMLParser::ParseText(*e), "Hello\n<color='red'>x</color>");
  EXPECT_FLOAT_EQ(XMLParser::ParseDuration(*e), 1.5f);
  EXPECT_EQ(XMLParser::Parseid(*e), 12);
  EXPECT_EQ(XMLParser::ParseIntid(*e), 12);
  EXPECT_EQ(XMLParser::ParseSkin(*e), 0);
  auto bare = XMLParser::LoadXML("<e/>");
  // The id is required, whereas a missing duration counts as 0.
  EXPECT_THROW(XMLParser::Parseid(*bare), std::invalid_argument);
  EXPECT_EQ(XMLParser::ParseDuration(*bare), 0.0f);
  EXPECT_FALSE(XMLParser::ParseText(*bare));
}

TEST_F(XmlTest, SavesCreateFoldersAndWriteUtf8WithoutMark) {
  XMLParser::SaveText(dir / "out/sub/t.xml", "<\xC3\xA9/>");
  EXPECT_EQ(filestest::Read(dir / "out/sub/t.xml"), "<\xC3\xA9/>");
  XMLParser::SaveBytes(dir / "out/b.bin", {1, 2, 3});
  // The second save is shorter, so bytes left over from the first would show up in the read below.
  XMLParser::SaveBytes(dir / "out/b.bin", {4});
  EXPECT_EQ(filestest::ReadBytes(dir / "out/b.bin"), std::vector<uint8_t>{4});
}
