/*
 * Takes pictures and stores them as files. CaptureScreenHelp writes JPGs for sharing, either from
 * a camera at once or from the screen over several frames; both ways check the names, prepare the
 * folder and write through WriteFile. SaveToPng renders a camera or copies a texture and writes
 * PNGs to a screenshot folder. Both write to a ".tmp" file first and then rename it to the final
 * name.
 */
#include "ui/CaptureHelp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/LogUtils.h"
#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Graphics.h"
#include "platform/engine/Screen.h"

namespace fs = std::filesystem;
using namespace engine;

namespace CaptureHelp {

std::string CaptureScreenHelp::getShareImageRoot() { return Application::persistentDataPath() + "/"; }

// The names become parts of a path, and the folder name also steers a deletion, so separators, NUL
// and any ".." are refused. That includes a harmless-looking "a..b".
bool CaptureScreenHelp::IsSafeName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string CaptureScreenHelp::CapturePath(const std::string& folderName, const std::string& fileName) {
  return getShareImageRoot() + "shareImg/" + folderName + "/" + fileName + ".jpg";
}

// Empties the folder but keeps the folder itself and the one direct subfolder named retainFolder.
// The name counts at this level only, because subfolders go to the other overload, which removes
// them whole. An empty retainFolder matches nothing, so every subfolder goes.
void CaptureScreenHelp::deleteDirs(const std::string& dirs, const std::string& retainFolder) {
  std::error_code ec;
  if (!fs::is_directory(dirs, ec)) return;
  std::vector<fs::path> folders, files;
  // The entries are collected before anything is deleted, so the iterator does not walk a folder
  // that is changing. A link to a folder is put with the files: removing it takes away the link
  // and leaves its target alone.
  for (const auto& e : fs::directory_iterator(dirs, ec)) {
    (e.is_directory(ec) && !e.is_symlink(ec) ? folders : files).push_back(e.path());
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  for (const auto& f : folders) {
    if (f.filename().string() != retainFolder) deleteDirs(f.string());
  }
  for (const auto& f : files) {
    fs::remove(f, ec);
    KivUtils::LogUtils::Log("删除文件:" + f.string() + "__over");
  }
  KivUtils::LogUtils::Log("删除文件夹:" + dirs + "__over");
}

void CaptureScreenHelp::deleteDirs(const std::string& dirs) {
  std::error_code ec;
  if (!fs::is_directory(dirs, ec)) return;
  std::vector<fs::path> folders, files;
  for (const auto& e : fs::directory_iterator(dirs, ec)) {
    (e.is_directory(ec) && !e.is_symlink(ec) ? folders : files).push_back(e.path());
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  for (const auto& f : folders) deleteDirs(f.string());
  for (const auto& f : files) {
    fs::remove(f, ec);
    KivUtils::LogUtils::Log("删除文件:" + f.string() + "__over");
  }
  KivUtils::LogUtils::Log("删除文件夹:" + dirs + "__over");
  // This comes last because remove deletes only an empty folder. If something inside could not be
  // deleted, the folder stays and the error code takes the failure without throwing.
  fs::remove(dirs, ec);
}

// Older captures are cleared only when the wanted folder is new. With "a", "b" and "c" present,
// asking for "d" and retaining "b" deletes "a" and "c" and creates "d"; asking for "d" again
// returns at once and deletes nothing.
bool CaptureScreenHelp::PrepareFolder(const std::string& folderName, const std::string& retainFolder) {
  const std::string root = getShareImageRoot();
  const std::string folder = root + "shareImg/" + folderName;
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  if (fs::is_directory(root + "shareImg", ec)) {
    deleteDirs(root + "shareImg", retainFolder);
    KivUtils::LogUtils::LogWarnning("存在以前文件夹,删除");
  }
  fs::create_directories(folder, ec);
  KivUtils::LogUtils::LogWarnning("文件夹不存在,创建");
  // The answer rests on whether the folder is there now, not on the result of creating it.
  return fs::is_directory(folder, ec);
}

bool CaptureScreenHelp::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The bytes go to a neighbouring file, so an older picture at the path is left alone while
  // writing. The inner block closes the stream before the rename.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

std::shared_ptr<Texture2D> CaptureScreenHelp::Capture3(Camera* camera, const Rect& rect, const std::string& folderName,
                                                       const std::string& retainFolder, const std::string& fileName) {
  if (!IsSafeName(folderName) || !IsSafeName(fileName) || (!retainFolder.empty() && !IsSafeName(retainFolder))) {
    Debug::LogError("capture refused: folder and file names must be plain names");
    return nullptr;
  }
  if (camera == nullptr || camera->gameObject() == nullptr) return nullptr;
  // The camera draws its whole view into a texture of the rectangle's size, and the rectangle
  // is read from that texture at the rectangle's own position (a part past the texture's edge
  // reads as transparent black).
  // Range first, then the cast: NaN and huge sides never reach the integer conversion.
  const float maxSide = static_cast<float>(kMaxCaptureSide) + 1.0f;
  // The comparisons are negated because any comparison with NaN is false, so NaN is refused as
  // well.
  if (!(rect.width >= 1.0f) || !(rect.height >= 1.0f) || !(rect.width < maxSide) || !(rect.height < maxSide)) {
    Debug::LogError("capture refused: the rectangle must be between 1 and " + std::to_string(kMaxCaptureSide) +
                    " pixels on each side");
    return nullptr;
  }
  // Rounding down keeps the sides in range: 100.7 becomes 100, and a side just under the limit
  // plus one becomes the limit itself.
  const int32_t w = static_cast<int32_t>(std::floor(rect.width)), h = static_cast<int32_t>(std::floor(rect.height));
  auto rt = std::make_shared<RenderTexture>(w, h, 0, RenderTextureFormat::ARGB32);
  // The camera's own target is remembered and put back right after the render, so later frames go
  // where they went before.
  std::shared_ptr<RenderTexture> previous = camera->targetTexture();
  camera->targetTexture(rt);
  camera->Render();
  camera->targetTexture(previous);

  auto tex = std::make_shared<Texture2D>(w, h);
  // ReadPixels reads from the active render texture, so this has to be set before the pixels are
  // fetched.
  RenderTexture::active(rt.get());
  tex->ReadPixels(Rect(std::floor(rect.x), std::floor(rect.y), static_cast<float>(w), static_cast<float>(h)), 0, 0);
  tex->Apply();
  Object::DestroyImmediate(rt.get());
  RenderTexture::active(nullptr);

  const std::vector<uint8_t> jpg = tex->EncodeToJPG();
  if (!PrepareFolder(folderName, retainFolder)) {
    Debug::LogError("cannot create the capture folder for " + folderName);
    return nullptr;
  }
  const std::string path = CapturePath(folderName, fileName);
  if (!WriteFile(path, jpg)) {
    Debug::LogError("cannot write " + path);
    return nullptr;
  }
  KivUtils::LogUtils::Log("截屏了一张照片: " + path);
  // Called only once the file is in place, so the receiver can open the picture straight away. A
  // failed folder or write returns null before this point.
  if (_luaCall) _luaCall(30);
  return tex;
}

// The texts are taken by value because the coroutine goes on after the caller's own strings may be
// gone.
Task CaptureScreenHelp::CaptureScreen(std::string folderName, std::string retainFolder, std::string fileName) {
  if (!IsSafeName(folderName) || !IsSafeName(fileName) || (!retainFolder.empty() && !IsSafeName(retainFolder))) {
    Debug::LogError("capture refused: folder and file names must be plain names");
    co_return;
  }
  if (!PrepareFolder(folderName, retainFolder)) co_return;
  const std::string path = CapturePath(folderName, fileName);
  const int32_t w = Screen::width(), h = Screen::height();
  auto tex = std::make_shared<Texture2D>(w, h);
  tex->filterMode(FilterMode::Bilinear);
  // The screen is read only when the frame has been drawn; reading earlier would catch an
  // unfinished picture. The second wait puts the encoding and writing in a later frame than the
  // read.
  co_await EndOfFrame{};
  tex->ReadPixels(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
  co_await EndOfFrame{};
  tex->Apply();
  if (!WriteFile(path, tex->EncodeToJPG())) Debug::LogError("cannot write " + path);
}

// --- SaveToPng ---

std::string SaveToPng::ShotFolder() { return Application::dataPath() + "/screenshot"; }

// The local clock already contains the zone's shift, so gmtime_r splits it without shifting it
// again. At 22:13:20 UTC in a zone eight hours ahead, the time part is "061320" and the day is the
// next one. The last number is the UTC time in seconds.
std::string SaveToPng::ShotName() {
  const int64_t ms = Clock::Instance().LocalWallClockMs();
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d_%02d%02d%02d_%lld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(Clock::Instance().UtcWallClockMs() / 1000));
  return buf;
}

// A null texture, or one that was not created, writes nothing. Otherwise the texture is made
// active for the read, and the one active before is put back at the end, after a failed write too.
bool SaveToPng::SaveRenderTextureToPNG(RenderTexture* rt, const std::string& contents, const std::string& pngName) {
  if (rt == nullptr || !rt->IsCreated()) return true;
  RenderTexture* previous = RenderTexture::active();
  RenderTexture::active(rt);
  Texture2D png(rt->width(), rt->height());
  png.ReadPixels(Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())), 0, 0);
  const std::vector<uint8_t> bytes = png.EncodeToPNG();
  std::error_code ec;
  fs::create_directories(contents, ec);
  const std::string path = contents + "/" + pngName + ".png";
  const std::string tmp = path + ".tmp";
  bool ok = false;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      ok = static_cast<bool>(out);
    }
  }
  if (ok) fs::rename(tmp, path, ec);
  // When ok is true, ec holds the result of the rename, which has replaced whatever
  // create_directories left in it.
  if (!ok || ec) {
    fs::remove(tmp, ec);
    Debug::LogError("cannot write " + path);
  }
  RenderTexture::active(previous);
  return true;
}

// The input may be a texture that cannot be read back directly, so it is first drawn through the
// shader into a temporary render texture. That one is saved by the other overload and must not be
// released before the save.
bool SaveToPng::SaveRenderTextureToPNG(const Texture* inputTex, Shader* outputShader, const std::string& contents,
                                       const std::string& pngName) {
  if (inputTex == nullptr) return true;
  auto temp = RenderTexture::GetTemporary(inputTex->width(), inputTex->height(), 0, RenderTextureFormat::ARGB32);
  std::shared_ptr<Shader> shader = outputShader != nullptr ? Shader::Find(outputShader->name()) : nullptr;
  Material mat(shader);
  Graphics::Blit(inputTex, temp.get(), &mat);
  SaveRenderTextureToPNG(temp.get(), contents, pngName);
  RenderTexture::ReleaseTemporary(temp);
  return true;
}

void SaveToPng::Start() {
  outShader = Shader::Find(kShaderName);
  if (Camera* cam = c.get()) {
    cam->clearFlags(CameraClearFlags::SolidColor);
    // The alpha of 0 leaves the places where nothing is drawn transparent in the saved PNG.
    cam->backgroundColor(Color(0, 0, 0, 0));
  }
}

// Renders once more into a texture of width by height, so the picture's size does not depend on
// the screen.
void SaveToPng::Shot() {
  Camera* cam = c.get();
  if (cam == nullptr) return;
  auto rt = RenderTexture::GetTemporary(width, height, 32, RenderTextureFormat::ARGB32);
  cam->targetTexture(rt);
  cam->Render();
  SaveRenderTextureToPNG(rt.get(), ShotFolder(), ShotName());
  RenderTexture::ReleaseTemporary(rt);
  cam->targetTexture(nullptr);
}

void SaveToPng::OnGUI() {
  GUILayout::BeginVertical();
  if (GUILayout::Button("Shot")) Shot();
  GUILayout::EndVertical();
}

void SaveToPng::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  if (!outShader) {
    Graphics::Blit(source, destination);
    return;
  }
  // The material is made on first use and kept, so a new one is not built for every image. Without
  // a shader the source is copied unchanged, so the destination is filled either way.
  if (!outMaterial_) outMaterial_ = std::make_shared<Material>(outShader, "Screenshot");
  Graphics::Blit(source, destination, outMaterial_.get());
}

}  // namespace CaptureHelp
