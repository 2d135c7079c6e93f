/*
 * Reads zip archives as asset bundles, from a file or from memory, and decodes their entries on
 * demand. Make unpacks all entries at once through ReadZip and takes the bundle's settings from
 * its info entry; the constructor then indexes the entries by lower-cased name and adds the bundle
 * to a process-wide list guarded by a mutex. Lookups go through Find to LoadEntry, which decodes
 * an entry once and caches the object. Scenes, materials and prefabs reach back into bundles
 * through callbacks. Unloading destroys the bundle object, which empties its tables and takes it
 * off the list.
 */
#include "platform/engine/AssetBundle.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <unzip.h>
#include <nlohmann/json.hpp>

#include "platform/engine/AsciiCase.h"
#include "platform/engine/AudioClip.h"
#include "platform/engine/Debug.h"
#include "platform/engine/DecodeLimits.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Material.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Shader.h"
#include "platform/engine/World.h"

namespace engine {

namespace {

// Compared with the full entry path, case included, so only a file of this name at the root of the
// archive counts.
constexpr const char* kBundleInfo = "__bundle__.json";

// ---- minizip over a memory buffer ----
struct MemFile {
  // Borrowed, not owned: the byte vector must outlive the open archive. ReadZip ensures this by
  // closing the archive before it returns.
  const std::vector<uint8_t>* data;
  uint64_t pos = 0;
};

// The opaque pointer is the byte vector itself, so the file name is ignored; the "bundle" given to
// unzOpen2_64 is only a label.
voidpf ZCALLBACK MemOpen(voidpf opaque, const void* /*filename*/, int /*mode*/) {
  return new MemFile{static_cast<const std::vector<uint8_t>*>(opaque)};
}
uLong ZCALLBACK MemRead(voidpf /*opaque*/, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<MemFile*>(stream);
  const uint64_t total = f->data->size();
  // Reads are cut to what is left. With 10 bytes of data and the position at 8, a request for 4
  // copies 2 and moves to 10; the next one returns 0.
  if (f->pos >= total) return 0;
  uint64_t n = std::min<uint64_t>(size, total - f->pos);
  std::memcpy(buf, f->data->data() + f->pos, static_cast<size_t>(n));
  f->pos += n;
  return static_cast<uLong>(n);
}
// Reports nothing written, which makes the archive read-only.
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK MemTell(voidpf /*opaque*/, voidpf stream) { return static_cast<MemFile*>(stream)->pos; }
long ZCALLBACK MemSeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
  auto* f = static_cast<MemFile*>(stream);
  const uint64_t total = f->data->size();
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = f->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = total; break;
    default: return -1;
  }
  uint64_t p = base + offset;
  // A target equal to the size is allowed, since minizip seeks to the end to learn how long the
  // archive is. A refused seek leaves the position where it was.
  if (p > total) return -1;
  f->pos = p;
  return 0;
}
int ZCALLBACK MemClose(voidpf /*opaque*/, voidpf stream) {
  delete static_cast<MemFile*>(stream);
  return 0;
}
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

// A safe, normalised entry path: "/"-separated, relative, no "." or ".." parts.
bool CleanPath(std::string& p) {
  // Rewritten in place, so the caller goes on with the "/" form. "a\b.png" becomes "a/b.png" and
  // passes, while "a/../b" fails at its second part and "a//b" at the empty one.
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || p.front() == '/' || p.find('\0') != std::string::npos) return false;
  size_t start = 0;
  // The start may equal the size: after a trailing slash the last part is empty, and "a/" is
  // refused.
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    std::string_view part(p.data() + start, (slash == std::string::npos ? p.size() : slash) - start);
    if (slash == std::string::npos) {
      if (part.empty() || part == "." || part == "..") return false;
      break;
    }
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

// Works in two passes over the directory, first sizes, then contents. On false, `error` holds the
// reason and `entries` may already contain the entries read before the failure.
bool ReadZip(const std::vector<uint8_t>& bytes, std::vector<AssetBundle::Entry>& entries, std::string& error) {
  zlib_filefunc64_def io{};
  io.zopen64_file = MemOpen;
  io.zread_file = MemRead;
  io.zwrite_file = MemWrite;
  io.ztell64_file = MemTell;
  io.zseek64_file = MemSeek;
  io.zclose_file = MemClose;
  io.zerror_file = MemError;
  io.opaque = const_cast<std::vector<uint8_t>*>(&bytes);
  unzFile zf = unzOpen2_64("bundle", &io);
  if (zf == nullptr) {
    error = "data is not an asset bundle";
    return false;
  }
  // The sizes come from the (untrusted) zip directory. Every entry is read to exactly its
  // stated size and its CRC checked, so the stated sizes are the real ones: the whole
  // directory is checked against the bounds before anything is inflated.
  const DecodeLimits limits = DecodeLimits::Get();
  bool ok = true;
  uint64_t total = 0;
  int rc = unzGoToFirstFile(zf);
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    char name[1024];
    if (unzGetCurrentFileInfo64(zf, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
      error = "unreadable bundle entry";
      ok = false;
      break;
    }
    std::string path(name, strnlen(name, sizeof(name)));
    if (info.uncompressed_size > limits.maxBundleEntryBytes) {
      error = "bundle entry " + path + " inflates to " + std::to_string(info.uncompressed_size) +
              " bytes, more than the " + std::to_string(limits.maxBundleEntryBytes) + " allowed for one entry";
      ok = false;
      break;
    }
    total += info.uncompressed_size;
    // The sum is bounded as well as the single entry. If 100 bytes were allowed in total, entries
    // of 60 and 50 would bring it to 110 and the bundle would be refused, even if both fit the
    // entry bound.
    if (total > limits.maxBundleBytes) {
      error = "bundle inflates to more than the " + std::to_string(limits.maxBundleBytes) + " bytes allowed";
      ok = false;
      break;
    }
    rc = unzGoToNextFile(zf);
  }
  // The loop also ends when stepping to the next entry fails, so any code but end-of-list means
  // the directory could not be walked to its end.
  if (ok && rc != UNZ_END_OF_LIST_OF_FILE) {
    error = "corrupt bundle directory";
    ok = false;
  }
  // After a failure in the first pass the second is skipped, which keeps the first error message.
  rc = ok ? unzGoToFirstFile(zf) : UNZ_END_OF_LIST_OF_FILE;
  while (ok && rc == UNZ_OK) {
    unz_file_info64 info{};
    char name[1024];
    if (unzGetCurrentFileInfo64(zf, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
      error = "unreadable bundle entry";
      ok = false;
      break;
    }
    std::string path(name, strnlen(name, sizeof(name)));
    // Folder entries carry no data and are left out. Both slashes are tested because CleanPath has
    // not yet rewritten the path.
    const bool isDir = !path.empty() && (path.back() == '/' || path.back() == '\\');
    if (!isDir) {
      if (!CleanPath(path)) {
        error = "bundle entry with an unsafe path: " + std::string(name);
        ok = false;
        break;
      }
      if (unzOpenCurrentFile(zf) != UNZ_OK) {
        error = "cannot open bundle entry " + path;
        ok = false;
        break;
      }
      auto data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(info.uncompressed_size));
      int got = data->empty() ? 0 : unzReadCurrentFile(zf, data->data(), static_cast<unsigned>(data->size()));
      int closeRc = unzCloseCurrentFile(zf);  // checks the CRC
      // minizip compares the CRC only when an entry was read to its end, so the byte count and the
      // close code are checked together. A negative count is a read error and is tested before the
      // cast to an unsigned type.
      if (got < 0 || static_cast<size_t>(got) != data->size() || closeRc != UNZ_OK) {
        error = "corrupt bundle entry " + path;
        ok = false;
        break;
      }
      AssetBundle::Entry e;
      // Only the last path part is searched for the dot. "ui/Icon.PNG" gives ".png", while
      // "v1.2/readme" and ".hidden" give no extension. The path itself keeps its case.
      std::string file = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
      size_t dot = file.rfind('.');
      e.ext = dot == std::string::npos || dot == 0 ? std::string() : LowerAscii(file.substr(dot));
      e.path = std::move(path);
      e.bytes = std::move(data);
      entries.push_back(std::move(e));
    }
    rc = unzGoToNextFile(zf);
  }
  if (ok && rc != UNZ_END_OF_LIST_OF_FILE) {
    error = "corrupt bundle directory";
    ok = false;
  }
  unzClose(zf);
  return ok;
}

std::mutex& LoadedMutex() {
  static std::mutex m;
  return m;
}
// Plain pointers that own nothing. The constructor adds a bundle, and OnObjectDestroyed or the
// destructor removes it; hold LoadedMutex for any access.
std::vector<AssetBundle*>& Loaded() {
  static std::vector<AssetBundle*> v;
  return v;
}

// Scenes of loaded bundles become loadable by name; the source is registered on the first
// scene bundle and stays (it answers only for scenes of bundles that are loaded).
void EnsureSceneSource() {
  static int32_t id = -1;
  // The player's reset drops every scene source, so look for ours before adding it again.
  for (auto& [sid, src] : detail::SceneSources()) {
    if (sid == id && src) return;
  }
  id = SceneManager::AddSceneSource([](const std::string& name, Scene&) {
    for (AssetBundle* b : AssetBundle::GetAllLoadedAssetBundles()) {
      for (const std::string& path : b->GetAllScenePaths()) {
        std::string file = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        std::string stem = file.substr(0, file.rfind('.'));
        // Scene paths come back lower-cased, so only the name needs lowering. "Lobby" and
        // "Scenes/Lobby.unity" both find "scenes/lobby.unity"; "Scenes/Lobby" does not, as the
        // folder form needs the extension.
        if (LowerAscii(name) != stem && LowerAscii(name) != path) continue;
        auto scene = b->LoadAsset<SceneAsset>(path);
        // A scene that fails to load does not end the search; a later bundle may hold one of the
        // same name.
        if (!scene) continue;
        scene->BuildRoots();
        return true;
      }
    }
    return false;
  });
}

std::shared_ptr<AssetBundle> Make(std::string name, const std::vector<uint8_t>& bytes, std::string& error) {
  std::vector<AssetBundle::Entry> entries;
  if (bytes.empty() || !ReadZip(bytes, entries, error)) {
    // ReadZip is not called for empty data, so the reason has to be filled in here.
    if (error.empty()) error = "data is not an asset bundle";
    return nullptr;
  }
  std::string mainName;
  std::vector<std::string> deps;
  auto info = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.path == kBundleInfo; });
  if (info != entries.end()) {
    // The last argument turns exceptions off: broken JSON gives a discarded value and fails the
    // whole bundle. Missing or wrongly typed fields are merely ignored.
    nlohmann::json j = nlohmann::json::parse(info->bytes->begin(), info->bytes->end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      error = std::string(kBundleInfo) + " is not a JSON object";
      return nullptr;
    }
    if (auto m = j.find("main"); m != j.end() && m->is_string()) mainName = m->get<std::string>();
    if (auto d = j.find("dependencies"); d != j.end() && d->is_array()) {
      for (auto& v : *d)
        if (v.is_string()) deps.push_back(v.get<std::string>());
    }
    // Taken out before the bundle is built, so the info entry is neither listed nor loadable as an
    // asset. It must come after the last use of `info`.
    entries.erase(info);
  }
  auto bundle =
      std::make_shared<AssetBundle>(std::move(name), std::move(entries), std::move(mainName), std::move(deps));
  if (bundle->isStreamedSceneAssetBundle()) EnsureSceneSource();
  return bundle;
}

// An unreadable path gives nullopt, but an empty file gives an empty vector, so the two end in
// different error messages. The error_code form keeps the file check from throwing.
std::optional<std::vector<uint8_t>> ReadAll(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

namespace detail {

bool IsSceneExtension(std::string_view ext) { return ext == ".scene" || ext == ".unity"; }

std::shared_ptr<Object> DecodeAsset(const std::string& name, const std::string& ext,
                                    std::shared_ptr<const std::vector<uint8_t>> bytes,
                                    const std::function<std::shared_ptr<Texture>(const std::string&)>& findTexture,
                                    std::string* error) {
  static const std::vector<uint8_t> kNone;
  // Null bytes are treated as empty content, so the decoders below get a valid range. `text` is a
  // view of the same bytes, not a copy.
  const std::vector<uint8_t>& b = bytes ? *bytes : kNone;
  std::string why;
  std::shared_ptr<Object> out;
  std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  // Extensions are compared exactly and must arrive in lower case, as ReadZip stores them. One
  // that matches no branch gives a TextAsset and so does not fail; a ".controller" file is read
  // that way.
  if (ext == ".prefab") {
    out = Prefab::FromJson(name, text, &why);
  } else if (IsSceneExtension(ext)) {
    out = SceneAsset::FromJson(name, text, &why);
  } else if (ext == ".mat") {
    out = Material::FromJson(name, text, findTexture, &why);
  } else if (ext == ".shader") {
    out = Shader::FromText(name, text, &why);
  } else if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
    out = Texture2D::Decode(name, b.data(), b.size(), &why);
  } else if (ext == ".wav") {
    out = AudioClip::FromWav(name, b.data(), b.size(), &why);
  } else {
    // Text and bytes assets share the stored bytes rather than copying them.
    out = std::make_shared<TextAsset>(name, bytes ? std::move(bytes) : std::make_shared<const std::vector<uint8_t>>());
  }
  if (!out && error) *error = why;
  return out;
}

}  // namespace detail

AssetBundle::AssetBundle(std::string name, std::vector<Entry> entries, std::string mainName,
                         std::vector<std::string> deps)
    : Object(std::move(name)),
      entries_(std::move(entries)),
      main_(std::move(mainName)),
      dependencies_(std::move(deps)) {
  // These three run parallel to entries_: slot i holds the cached object, the cached sprite and
  // the busy flag of entry i.
  loaded_.resize(entries_.size());
  sprites_.resize(entries_.size());
  decoding_.assign(entries_.size(), false);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const std::string lower = LowerAscii(entries_[i].path);
    std::string file = lower.substr(lower.rfind('/') == std::string::npos ? 0 : lower.rfind('/') + 1);
    const size_t dot = lower.rfind('.');
    // The dot alone proves nothing, since it may belong to a folder: "v1.2/readme" has a dot but
    // no extension.
    const bool hasExt = !entries_[i].ext.empty() && dot != std::string::npos;
    // "Assets/UI/Dice.prefab" gets the keys "assets/ui/dice.prefab", "assets/ui/dice" and "dice".
    // At the root, "dice.prefab" gets only two, because its stem equals its path without the
    // extension.
    index_.emplace(lower, i);
    if (hasExt) {
      index_.emplace(lower.substr(0, dot), i);
      std::string stem = file.substr(0, file.rfind('.'));
      if (stem != lower.substr(0, dot)) index_.emplace(stem, i);
    } else if (file != lower) {
      index_.emplace(file, i);
    }
  }
  std::lock_guard<std::mutex> lock(LoadedMutex());
  Loaded().push_back(this);
}

AssetBundle::~AssetBundle() {
  std::lock_guard<std::mutex> lock(LoadedMutex());
  auto& v = Loaded();
  // Does nothing when OnObjectDestroyed has already removed the bundle.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void AssetBundle::OnObjectDestroyed() {
  {
    // The lock covers only the shared list; the bundle's own tables are cleared after it is
    // released.
    std::lock_guard<std::mutex> lock(LoadedMutex());
    auto& v = Loaded();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  // From here on Find returns nothing, so lookups by name give null or false instead of reaching
  // into the emptied tables.
  unloaded_ = true;
  entries_.clear();
  index_.clear();
  loaded_.clear();
  sprites_.clear();
  decoding_.clear();
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
  std::string why;
  std::shared_ptr<AssetBundle> b;
  auto bytes = ReadAll(path);
  if (!bytes) {
    why = "Unable to open archive file: " + path;
  } else {
    // The bundle is named after the file with its extension; one loaded from memory has an empty
    // name.
    std::string name = std::filesystem::path(path).filename().string();
    b = Make(std::move(name), *bytes, why);
  }
  if (!b) {
    if (error) *error = why;
    Debug::LogError(why);
  }
  return b;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, std::string* error) {
  std::string why;
  auto b = Make(std::string(), bytes, why);
  if (!b) {
    if (error) *error = why;
    Debug::LogError(why);
  }
  return b;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  auto req = std::make_shared<AssetBundleCreateRequest>();
  // The work is done before this returns, so the caller receives a request that is already
  // complete. On failure its bundle is null and its error text is set.
  req->bundle_ = LoadFromFile(path, &req->error_);
  req->Complete();
  return req;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<uint8_t> bytes) {
  auto req = std::make_shared<AssetBundleCreateRequest>();
  req->bundle_ = LoadFromMemory(std::move(bytes), &req->error_);
  req->Complete();
  return req;
}

std::vector<size_t> AssetBundle::Find(std::string_view name) const {
  std::vector<size_t> out;
  if (unloaded_ || destroyed()) return out;
  std::string key = LowerAscii(name);
  std::replace(key.begin(), key.end(), '\\', '/');
  auto [lo, hi] = index_.equal_range(key);
  for (auto it = lo; it != hi; ++it) out.push_back(it->second);
  // Sorted by entry index, so entries that share a name, such as "dice.prefab" and
  // "dice.controller", are tried in archive order.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool AssetBundle::Contains(std::string_view name) const { return !Find(name).empty(); }

std::shared_ptr<Object> AssetBundle::LoadEntry(size_t i) {
  if (i >= entries_.size()) return nullptr;
  // An object destroyed by its user is not handed out again; the entry is decoded anew from the
  // stored bytes.
  if (loaded_[i] && !loaded_[i]->destroyed()) return loaded_[i];
  const Entry& e = entries_[i];
  std::string file = e.path.substr(e.path.rfind('/') == std::string::npos ? 0 : e.path.rfind('/') + 1);
  // Cutting by length works although `ext` is lower-cased, because ASCII lowering keeps the
  // length: "Icon.PNG" minus 4 characters is "Icon".
  std::string stem = e.ext.empty() ? file : file.substr(0, file.size() - e.ext.size());
  std::string why;
  // A material's textures: image entries of this bundle first, then of the other loaded ones.
  // Only image entries are decoded here, so a material never reaches itself.
  auto findTexture = [this](const std::string& n) -> std::shared_ptr<Texture> {
    if (auto t = LoadImageEntry(n)) return t;
    for (AssetBundle* other : GetAllLoadedAssetBundles()) {
      if (other == this) continue;
      if (auto t = other->LoadImageEntry(n)) return t;
    }
    return nullptr;
  };
  // A nested request for an entry that is still being decoded gets null, which stops endless
  // recursion.
  if (decoding_[i]) return nullptr;
  decoding_[i] = true;
  auto obj = detail::DecodeAsset(stem, e.ext, e.bytes, findTexture, &why);
  if (i < decoding_.size()) decoding_[i] = false;
  if (!obj) {
    Debug::LogError("AssetBundle " + name() + ": cannot load " + e.path + ": " + why);
    return nullptr;
  }
  // Assets that the prefab's fields name are looked up in this bundle first.
  Prefab::AssetScope scope = [self = Handle<AssetBundle>(this)](std::string_view n,
                                                                std::type_index type) -> std::shared_ptr<Object> {
    // A prefab can outlive its bundle, so the scope holds a Handle rather than a pointer and finds
    // nothing once the bundle is gone.
    AssetBundle* b = self.get();
    if (b == nullptr) return nullptr;
    for (size_t k : b->Find(n)) {
      if (auto found = FieldAssets::FromScope(b->LoadEntry(k), type)) return found;
    }
    return nullptr;
  };
  if (auto* p = dynamic_cast<Prefab*>(obj.get())) p->assetScope(scope);
  if (auto* sc = dynamic_cast<SceneAsset*>(obj.get())) sc->assetScope(scope);
  loaded_[i] = obj;
  // Weak references, so this record keeps nothing alive. Unload uses it to find the objects that
  // are still in use elsewhere.
  everLoaded_.push_back(obj);
  return obj;
}

std::shared_ptr<Object> AssetBundle::LoadMatching(std::string_view name,
                                                  const std::function<bool(const Object*)>& accept) {
  for (size_t i : Find(name)) {
    auto obj = LoadEntry(i);
    // An object of the wrong kind is passed over but stays cached, so a later request for it costs
    // no decoding.
    if (obj && accept(obj.get())) return obj;
  }
  return nullptr;
}

std::shared_ptr<Texture2D> AssetBundle::LoadImageEntry(std::string_view name) {
  for (size_t i : Find(name)) {
    const std::string& ext = entries_[i].ext;
    // Tested before LoadEntry: with "wood.mat" and "wood.png" in the bundle, looking up the image
    // "wood" does not start decoding the material.
    if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") continue;
    if (auto t = std::dynamic_pointer_cast<Texture2D>(LoadEntry(i))) return t;
  }
  return nullptr;
}

std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view name) {
  return LoadMatching(name, [](const Object*) { return true; });
}

std::shared_ptr<Sprite> AssetBundle::LoadSprite(std::string_view name) {
  for (size_t i : Find(name)) {
    // Sprites have their own cache, so repeated calls return the same sprite while LoadAsset on
    // that name still gives the texture.
    if (sprites_[i] && !sprites_[i]->destroyed()) return sprites_[i];
    auto tex = std::dynamic_pointer_cast<Texture2D>(LoadEntry(i));
    if (!tex) continue;
    auto sprite = Sprite::FromTexture(tex);
    sprites_[i] = sprite;
    everLoaded_.push_back(sprite);
    return sprite;
  }
  return nullptr;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets() {
  std::vector<std::shared_ptr<Object>> out;
  if (unloaded_ || destroyed()) return out;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (detail::IsSceneExtension(entries_[i].ext)) continue;
    // Entries that cannot be decoded are logged by LoadEntry and left out, so the result can be
    // shorter than the list of asset names.
    if (auto o = LoadEntry(i)) out.push_back(std::move(o));
  }
  return out;
}

std::shared_ptr<Object> AssetBundle::mainAsset() {
  if (unloaded_ || destroyed()) return nullptr;
  if (!main_.empty()) return LoadAsset(main_);
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Without a named main asset, the first entry that is not a scene is taken. If it fails to
    // decode the result is null; later entries are not tried.
    if (!detail::IsSceneExtension(entries_[i].ext)) return LoadEntry(i);
  }
  return nullptr;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  // Lower-cased like the index keys, so a returned name can be passed straight back to LoadAsset.
  for (const auto& e : entries_)
    if (!detail::IsSceneExtension(e.ext)) out.push_back(LowerAscii(e.path));
  return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (detail::IsSceneExtension(e.ext)) out.push_back(LowerAscii(e.path));
  return out;
}

bool AssetBundle::isStreamedSceneAssetBundle() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return detail::IsSceneExtension(e.ext); });
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (destroyed()) return;
  std::vector<std::shared_ptr<Object>> doomed;
  if (unloadAllLoadedObjects) {
    for (auto& w : everLoaded_)
      if (auto o = w.lock()) doomed.push_back(std::move(o));
  }
  everLoaded_.clear();
  Object::DestroyImmediate(this);
  for (auto& o : doomed) Object::DestroyImmediate(o.get());
}

int32_t AssetBundle::DropUnused() {
  int32_t n = 0;
  for (auto& s : sprites_) {
    // A count of one means that only this cache holds the sprite. Sprites go first, so a texture
    // whose last other holder was such a sprite can be dropped by the next loop in the same call.
    if (s && s.use_count() == 1) {
      s.reset();
      ++n;
    }
  }
  for (auto& o : loaded_) {
    if (o && o.use_count() == 1) {
      o.reset();
      ++n;
    }
  }
  // Removes the records of the objects just freed, so the list does not grow with repeated loading
  // and dropping.
  everLoaded_.erase(std::remove_if(everLoaded_.begin(), everLoaded_.end(), [](auto& w) { return w.expired(); }),
                    everLoaded_.end());
  return n;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  // Returns a copy, so callers can go through it without the lock while bundles are loaded or
  // unloaded.
  std::lock_guard<std::mutex> lock(LoadedMutex());
  std::vector<AssetBundle*> out;
  for (AssetBundle* b : Loaded())
    if (!b->destroyed()) out.push_back(b);
  return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  // Unload removes the bundle from the shared list and takes the mutex to do so. Walking the copy
  // avoids both changing the list under the loop and locking the mutex twice.
  for (AssetBundle* b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

}  // namespace engine
