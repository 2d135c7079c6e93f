// Bounded decoding of hostile asset data: a bundle's total and per-entry inflated size, one
// copy of an entry's bytes, an image's pixel count checked before decoding, a PNG's chunk
// layout checked before the decoder sees it, and prefab error paths built only on error.
// This program counts every allocation (operator new, which the image decoder also uses), so
// each refusal can show that memory stayed small.
#include <gtest/gtest.h>
#include <malloc.h>
#include <zlib.h>

#include <zip.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/DecodeLimits.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Texture.h"
#include "support/PlayerFixture.h"

namespace {
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void* Counted(size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) return nullptr;
  const int64_t live = g_live += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void Uncounted(void* p) {
  if (p == nullptr) return;
  g_live -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}

// Bytes allocated at the peak of `fn`, above what was live when it started.
template <class F>
int64_t PeakOf(F&& fn) {
  const int64_t base = g_live.load();
  g_peak = base;
  fn();
  return g_peak.load() - base;
}
constexpr int64_t kMB = 1024 * 1024;
}  // namespace

void* operator new(size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return ::operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Uncounted(p); }

using namespace engine;

namespace {

// A zip of `count` entries, each `size` zero bytes (they deflate to almost nothing).
std::vector<uint8_t> ZeroBundle(const std::string& path, int count, size_t size) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  std::vector<char> zeros(size, 0);
  for (int i = 0; i < count; ++i) {
    zip_fileinfo info{};
    const std::string name = "blob" + std::to_string(i) + ".bytes";
    zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1);
    zipWriteInFileInZip(zf, zeros.data(), static_cast<unsigned>(zeros.size()));
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
  FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<uint8_t> bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data, int64_t statedLength = -1) {
  Put32(png, statedLength < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(statedLength));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  Put32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}
// colour type 6: RGBA (4 bytes a pixel); 0: grey (1 byte).
std::vector<uint8_t> Ihdr(uint32_t w, uint32_t h, uint8_t colourType = 6) {
  std::vector<uint8_t> d;
  Put32(d, w);
  Put32(d, h);
  d.insert(d.end(), {8, colourType, 0, 0, 0});  // 8 bits a sample, no interlace
  return d;
}
std::vector<uint8_t> ClearRows(uint32_t w, uint32_t h, uint32_t channels = 4) {
  std::vector<uint8_t> raw(static_cast<size_t>(h) * (1 + w * channels), 0);
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(n);
  compress2(z.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9);
  z.resize(n);
  return z;
}
const std::vector<uint8_t> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// A valid RGBA PNG of w x h clear pixels.
std::vector<uint8_t> Png(uint32_t w, uint32_t h) {
  std::vector<uint8_t> png = kSignature;
  Chunk(png, "IHDR", Ihdr(w, h));
  Chunk(png, "IDAT", ClearRows(w, h));
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace

class DecodeLimitsTest : public PlayerFixture {
 protected:
  void TearDown() override {
    DecodeLimits::Reset();
    AssetBundle::UnloadAllAssetBundles(true);
    PlayerFixture::TearDown();
  }
};

TEST_F(DecodeLimitsTest, DefaultsAreGenerous) {
  const DecodeLimits d = DecodeLimits::Get();
  EXPECT_EQ(d.maxBundleEntryBytes, 512ull * kMB);
  EXPECT_EQ(d.maxBundleBytes, 1024ull * kMB);
  EXPECT_EQ(d.maxImagePixels, 8192ull * 8192);
  EXPECT_EQ(d.maxImageSide, 16384);
}

TEST_F(DecodeLimitsTest, ABundleMayExpandToItsBoundAndNoFurther) {
  DecodeLimits limits;
  limits.maxBundleBytes = 4 * kMB;
  DecodeLimits::Set(limits);
  const auto under = ZeroBundle(rootPath() + "/under.zip", 4, 1 * kMB);
  const auto over = ZeroBundle(rootPath() + "/over.zip", 4, 1 * kMB + 1);
  ASSERT_LT(over.size(), 64u * 1024) << "the bundle itself is small";

  std::shared_ptr<AssetBundle> bundle;
  std::string error;
  int64_t peak = PeakOf([&] { bundle = AssetBundle::LoadFromMemory(under, &error); });
  ASSERT_TRUE(bundle) << error;
  EXPECT_LT(peak, 5 * kMB);
  // Loading every asset keeps one copy of each entry's bytes: the assets share them.
  peak = PeakOf([&] { EXPECT_EQ(bundle->LoadAllAssets().size(), 4u); });
  EXPECT_LT(peak, 1 * kMB);
  auto blob = bundle->LoadAsset<TextAsset>("blob0");
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->bytes().size(), static_cast<size_t>(kMB));
  EXPECT_EQ(blob->text().size(), static_cast<size_t>(kMB));

  std::shared_ptr<AssetBundle> refused;
  error.clear();
  peak = PeakOf([&] { refused = AssetBundle::LoadFromMemory(over, &error); });
  EXPECT_FALSE(refused);
  EXPECT_NE(error.find("bundle inflates to more than the 4194304 bytes allowed"), std::string::npos) << error;
  EXPECT_LT(peak, 1 * kMB) << "refused before anything is inflated";
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u) << "nothing kept of the refused bundle";
}

TEST_F(DecodeLimitsTest, OneEntryMayExpandToItsBoundAndNoFurther) {
  DecodeLimits limits;
  limits.maxBundleEntryBytes = 2 * kMB;
  DecodeLimits::Set(limits);
  std::string error;
  EXPECT_TRUE(AssetBundle::LoadFromMemory(ZeroBundle(rootPath() + "/a.zip", 1, 2 * kMB), &error)) << error;
  std::shared_ptr<AssetBundle> refused;
  const auto over = ZeroBundle(rootPath() + "/b.zip", 1, 2 * kMB + 1);
  const int64_t peak = PeakOf([&] { refused = AssetBundle::LoadFromMemory(over, &error); });
  EXPECT_FALSE(refused);
  EXPECT_NE(error.find("more than the 2097152 allowed for one entry"), std::string::npos) << error;
  EXPECT_LT(peak, 1 * kMB);
}

TEST_F(DecodeLimitsTest, AnImageMayHaveItsBoundOfPixelsAndNoMore) {
  DecodeLimits limits;
  limits.maxImagePixels = 64 * 64;
  DecodeLimits::Set(limits);
  std::string error;
  auto tex = Texture2D::Decode("ok", Png(64, 64).data(), Png(64, 64).size(), &error);
  ASSERT_TRUE(tex) << error;
  EXPECT_EQ(tex->width(), 64);
  EXPECT_EQ(tex->rawData().size(), 64u * 64 * 4);

  // Each side is well inside the side bound; only the pixel count is over.
  const auto wide = Png(65, 64);
  std::shared_ptr<Texture2D> refused;
  const int64_t peak = PeakOf([&] { refused = Texture2D::Decode("wide", wide.data(), wide.size(), &error); });
  EXPECT_FALSE(refused);
  EXPECT_EQ(error, "image 65 x 64 has more than 4096 pixels");
  EXPECT_LT(peak, 64 * 1024) << "refused before decoding";
}

TEST_F(DecodeLimitsTest, ADecodedImageBecomesATextureWithoutASecondCopy) {
  // A grey 1024 x 1024 image: the decoder makes the 4 MB RGBA block from a 1 MB grey one, and
  // the texture takes that block over instead of copying it.
  std::vector<uint8_t> png = kSignature;
  Chunk(png, "IHDR", Ihdr(1024, 1024, 0));
  Chunk(png, "IDAT", ClearRows(1024, 1024, 1));
  Chunk(png, "IEND", {});
  std::shared_ptr<Texture2D> tex;
  std::string error;
  const int64_t peak = PeakOf([&] { tex = Texture2D::Decode("grey", png.data(), png.size(), &error); });
  ASSERT_TRUE(tex) << error;
  EXPECT_EQ(tex->rawData().size(), 4u * kMB);
  EXPECT_EQ(tex->GetPixel32(1023, 0).a, 255);
  EXPECT_LT(peak, 6 * kMB);
}

TEST_F(DecodeLimitsTest, AJpegHeaderClaimingAHugeImageIsRefusedBeforeDecoding) {
  // Start of image, then a baseline frame header of 16384 x 16384 with three components: all
  // that the decoder reads before it allocates for the whole picture.
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x40, 0x00, 0x40, 0x00, 0x03,
                                     0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00, 0xFF, 0xD9};
  std::string error;
  std::shared_ptr<Texture2D> tex;
  const int64_t peak = PeakOf([&] { tex = Texture2D::Decode("huge", jpeg.data(), jpeg.size(), &error); });
  EXPECT_FALSE(tex);
  EXPECT_EQ(error, "image 16384 x 16384 has more than 67108864 pixels");
  EXPECT_LT(peak, 64 * 1024);
}

TEST_F(DecodeLimitsTest, PngChunkLayoutIsCheckedBeforeDecoding) {
  const auto rows = ClearRows(4, 4);
  auto build = [&](const std::function<void(std::vector<uint8_t>&)>& body) {
    std::vector<uint8_t> png = kSignature;
    body(png);
    return png;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> png;
    const char* error;  // null: decodes
  };
  const std::vector<Case> cases = {
      {"valid", Png(4, 4), nullptr},
      {"IDAT longer than the data", build([&](auto& p) {
         Chunk(p, "IHDR", Ihdr(4, 4));
         Chunk(p, "IDAT", rows, 0x60000000);
         Chunk(p, "IEND", {});
       }),
       "PNG chunk at byte 33 is longer than the data"},
      {"empty IDAT first", build([&](auto& p) {
         Chunk(p, "IHDR", Ihdr(4, 4));
         Chunk(p, "IDAT", {});
         Chunk(p, "IDAT", rows);
         Chunk(p, "IEND", {});
       }),
       "PNG image has an empty IDAT chunk before its image data"},
      {"empty IDAT after the data", build([&](auto& p) {
         Chunk(p, "IHDR", Ihdr(4, 4));
         Chunk(p, "IDAT", rows);
         Chunk(p, "IDAT", {});
         Chunk(p, "IEND", {});
       }),
       nullptr},
      {"no IEND", build([&](auto& p) {
         Chunk(p, "IHDR", Ihdr(4, 4));
         Chunk(p, "IDAT", rows);
       }),
       "PNG image ends before its IEND chunk"},
      {"IHDR not first", build([&](auto& p) {
         Chunk(p, "IDAT", rows);
         Chunk(p, "IHDR", Ihdr(4, 4));
         Chunk(p, "IEND", {});
       }),
       "PNG image does not start with IHDR"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::shared_ptr<Texture2D> tex;
    const int64_t peak = PeakOf([&] { tex = Texture2D::Decode(c.what, c.png.data(), c.png.size(), &error); });
    if (c.error == nullptr) {
      EXPECT_TRUE(tex) << c.what << ": " << error;
    } else {
      EXPECT_FALSE(tex) << c.what;
      EXPECT_EQ(error, c.error) << c.what;
      EXPECT_LT(peak, 64 * 1024) << c.what;
    }
  }
}

TEST_F(DecodeLimitsTest, AJpegHuffmanTableOfMoreThan256CodesIsRefused) {
  // Start of image, then a DHT segment whose 16 code counts add up to 257 (found by fuzzing:
  // the decoder would write its code sizes past the end of its table).
  auto jpeg = [](uint8_t last) {
    std::vector<uint8_t> j = {0xFF, 0xD8, 0xFF, 0xC4};
    std::vector<uint8_t> table = {0x00};  // class 0, id 0
    for (int i = 0; i < 15; ++i) table.push_back(16);
    table.push_back(last);  // 15 x 16 + last codes
    table.resize(table.size() + 15 * 16 + last, 0);
    const size_t length = table.size() + 2;
    j.push_back(static_cast<uint8_t>(length >> 8));
    j.push_back(static_cast<uint8_t>(length));
    j.insert(j.end(), table.begin(), table.end());
    j.insert(j.end(), {0xFF, 0xD9});
    return j;
  };
  std::string error;
  const auto over = jpeg(17);
  EXPECT_FALSE(Texture2D::Decode("over", over.data(), over.size(), &error));
  EXPECT_EQ(error, "JPEG Huffman table at byte 6 defines more than 256 codes");
  // A segment whose stated length runs past the data: the decoder reads the missing bytes
  // as zeros, and the counts that are there already add up to more than 256.
  const std::vector<uint8_t> cut = {0xFF, 0xD8, 0xFF, 0xC4, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0xD8, 0xFF, 0xC4, 0x00, 0x51, 0x00};
  EXPECT_FALSE(Texture2D::Decode("cut", cut.data(), cut.size(), &error));
  EXPECT_EQ(error, "JPEG Huffman table at byte 6 defines more than 256 codes");
  // Fill bytes before the start of image: the decoder still reads it as a JPEG.
  std::vector<uint8_t> filled = over;
  filled.insert(filled.begin(), 0xFF);
  EXPECT_FALSE(Texture2D::Decode("filled", filled.data(), filled.size(), &error));
  EXPECT_EQ(error, "JPEG Huffman table at byte 7 defines more than 256 codes");
  // 256 codes pass the check (the image itself has no frame, so it still does not decode).
  const auto full = jpeg(16);
  error.clear();
  EXPECT_FALSE(Texture2D::Decode("full", full.data(), full.size(), &error));
  EXPECT_EQ(error.find("Huffman"), std::string::npos) << error;
}

TEST_F(DecodeLimitsTest, ADeepPrefabWithLongNamesReadsInMemoryOfItsSize) {
  // 200 levels of nodes named with 4,000 characters: an error path per level would hold
  // 200 x 200 / 2 x 4 KB (80 MB) at the deepest node.
  const std::string name(4000, 'n');
  auto tree = [&](const std::string& leaf) {
    std::string open, close;
    for (int i = 0; i < 200; ++i) {
      open += "{\"name\":\"" + name + "\",\"children\":[";
      close += "]}";
    }
    return open + leaf + close;
  };
  const std::string good = tree("{\"name\":\"leaf\"}");
  std::shared_ptr<Prefab> prefab;
  std::string error;
  int64_t peak = PeakOf([&] { prefab = Prefab::FromJson("deep", good, &error); });
  ASSERT_TRUE(prefab) << error;
  EXPECT_LT(peak, 16 * kMB);

  // The error still names the whole path to the bad node.
  const std::string bad = tree("{\"name\":\"leaf\",\"layer\":99}");
  peak = PeakOf([&] { prefab = Prefab::FromJson("deep", bad, &error); });
  EXPECT_FALSE(prefab);
  EXPECT_LT(peak, 16 * kMB);
  std::string path = "root";
  for (int i = 0; i < 200; ++i) path += "/" + name + "[0]";
  EXPECT_EQ(error, path + ": layer must be an integer 0..31");
}
