/*
 * Links the Lua scripts to sharing, login, screen capture, location and other device services.
 * Init puts the component, the share service and the location helper on one game object and keeps
 * a handle to each; Start then hooks the service's answers to this component. Requests return at
 * once, and their results come back later through luaCall() under a SDKLuaCallCmd number, or are
 * dropped while no caller is registered. Login takes two rounds, authorisation and then user info,
 * while the share methods all pass through Share, which reports a request that could not be sent
 * in the same form as a real result.
 */
#include "services/ShareUtil.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>

#include "foundation/FileUtils.h"
#include "foundation/StaticExpansion.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Texture.h"
#include "platform/sdk/AppJavaClasses.h"
#include "platform/sdk/NativeGallery.h"
#include "platform/ui/RectTransform.h"
#include "services/AMapLocation.h"
#include "services/KivSDKAgentHandler.h"
#include "services/SDKLuaCallCmd.h"
#include "services/SDKTable.h"
#include "ui/CaptureHelp.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {

using sdk::ContentType;
using sdk::PlatformType;
using sdk::ResponseState;

lua::Any TableArg(const sdk::Table& t) { return lua::Any::Of(t); }

// Gives one member as text for logs and settings: a string comes without quotes, other values as
// JSON, so 42 becomes "42". A missing or null member, or data that is no object, gives "", so
// callers can join the result without checks.
std::string Text(const sdk::Table& data, const char* key) {
  if (!data.is_object()) return std::string();
  auto it = data.find(key);
  if (it == data.end() || it->is_null()) return std::string();
  return it->is_string() ? it->get<std::string>() : it->dump();
}

void PrintFailure(const sdk::Table& data) {
  engine::Debug::LogError("fail! throwable stack = " + Text(data, "stack") + "; error msg = " + Text(data, "msg"));
}

// Names the scripts give to share pictures stay inside the share folder: one level each, no
// separators, no "." or "..".
bool PlainName(const std::string& name) {
  // The zero byte needs its own search, because the separator list is a C string and cannot
  // contain one. Such a byte would cut the path short in a C file call.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The PNG writer's callback: `context` is the output vector. It appends, so the result is right
// even if the data comes in several pieces.
void WriteBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* p = static_cast<uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

// Expects four bytes per pixel in the raw data, at least width * height * 4 in total, as the row
// copy does not check the source length. A texture without area gives an empty result, which
// OpenAlbum drops.
std::vector<uint8_t> EncodePng(const engine::Texture2D& tex) {
  std::vector<uint8_t> png;
  const int32_t w = tex.width(), h = tex.height();
  if (w <= 0 || h <= 0) return png;
  // The texture keeps its bottom row first; a PNG starts at the top.
  const auto& raw = tex.rawData();
  std::vector<uint8_t> rows(raw.size());
  const size_t stride = static_cast<size_t>(w) * 4;
  // With a height of 3, source row 0 goes to row 2, row 1 stays and row 2 goes to row 0.
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                rows.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * stride));
  stbi_write_png_to_func(WriteBytes, &png, w, h, 4, rows.data(), static_cast<int>(stride));
  return png;
}

// Splits a Xianliao login answer into its three parts; the third keeps every "-" it holds.
std::vector<std::string> LoginParts(const std::string& text) {
  // "0-abc-x-y" gives "0", "abc" and "x-y"; "5" gives the single part "5". The caller must
  // therefore be ready for fewer than three parts.
  std::vector<std::string> parts;
  size_t from = 0;
  for (int i = 0; i < 2; ++i) {
    size_t dash = text.find('-', from);
    if (dash == std::string::npos) break;
    parts.push_back(text.substr(from, dash - from));
    from = dash + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

}  // namespace

// Sets everything up on first use. The result is null while the application is not playing or when
// the set-up failed, so callers have to check it.
ShareUtil* ShareUtil::Instance() {
  Init();
  return m_instance.get();
}

void ShareUtil::Init() {
  if (inited) {
    engine::Debug::Log("已经初始化");
    return;
  }
  if (!engine::Application::isPlaying()) return;
  try {
    // Set before the components are added, so a call to Init made during their creation returns at
    // once instead of starting a second set-up. The flag stays set after an exception too; Reset
    // clears it.
    inited = true;
    engine::GameObject* obj = engine::GameObject::Find(kObjectName);
    // The object and its components are looked up before they are created, so an Init after a
    // Reset takes over the existing ones instead of adding a second set.
    if (obj == nullptr) obj = engine::GameObject::Create(kObjectName);
    engine::Object::DontDestroyOnLoad(obj);
    ShareUtil* util = obj->GetComponent<ShareUtil>();
    if (util == nullptr) util = obj->AddComponent<ShareUtil>();
    sdk::ShareSDK* service = obj->GetComponent<sdk::ShareSDK>();
    if (service == nullptr) service = obj->AddComponent<sdk::ShareSDK>();
    auto* amap = obj->GetComponent<AMapLocationHelper::AMapLocation>();
    if (amap == nullptr) amap = obj->AddComponent<AMapLocationHelper::AMapLocation>();
    // The share service's key and secret are configuration, read from the SDK settings.
    const std::string cfg = KivSDKAgentHandler().getSDKCfg();
    // Parsing with exceptions turned off yields a discarded value for malformed text. Set-up then
    // goes on with the service's key and secret unchanged.
    auto json = sdk::Table::parse(cfg, nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
      service->appKey = Text(json, "shareAppKey");
      service->appSecret = Text(json, "shareAppSecret");
    }
    // The handles are stored last, so an exception in any step above leaves them as they were and
    // a half-built set is not handed out.
    m_instance = util;
    shareService_ = service;
    location_ = amap;
    engine::Debug::Log("share service initialised");
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("share service: ") + e.what());
  }
}

// The aliasing constructor with an empty owner makes a pointer that deletes nothing and keeps
// nothing alive, so holding a copy does not extend the component's life. Null means that there is
// no instance.
std::shared_ptr<ISDKUtil> ShareUtil::Plugin() {
  ShareUtil* util = Instance();
  if (util == nullptr) return nullptr;
  // Not owning: the component belongs to its object; the facade watches its life.
  return std::shared_ptr<ISDKUtil>(std::shared_ptr<void>(), static_cast<ISDKUtil*>(util));
}

// Made on the first call on Android and kept until Reset, which also ends the life of the returned
// pointer. Off Android the answer is null and each caller picks its own fallback value.
const engine::AndroidJavaClass* ShareUtil::VromApplication() {
  if (engine::Application::platform() != engine::Platform::Android) return nullptr;
  if (!_vromApplication)
    _vromApplication = std::make_unique<engine::AndroidJavaClass>(engine::AndroidJavaRegistry::kApplicationClass);
  return _vromApplication.get();
}

// Gives the number as Java reports it, or -1 when the call throws. getBatteryValue does the
// scaling.
float ShareUtil::GetBatteryLevel() {
  const engine::AndroidJavaClass* app = VromApplication();
  if (app == nullptr) return 1.0f;
  try {
    return app->CallStatic<float>("getCurBatteryPercent");
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("Failed to read battery power; ") + e.what());
    return -1.0f;
  }
}

// Lets go of the handles and the cached Java class but leaves the game object in place; the next
// Init finds it again by name.
void ShareUtil::Reset() {
  m_instance.reset();
  shareService_.reset();
  location_.reset();
  inited = false;
  _vromApplication.reset();
}

std::string ShareUtil::ScreenshotPath() { return engine::Application::persistentDataPath() + "/screenshot.jpg"; }

// Joins the names as they are. A caller with names from a script must check them first, as
// ShareScreenByNameWect does with PlainName.
std::string ShareUtil::ShareImagePath(const std::string& folderName, const std::string& fileName) {
  return engine::Application::persistentDataPath() + "/" + "shareImg/" + folderName + "/" + fileName + ".jpg";
}

// Native messages carry their argument as std::any. The pointer form of any_cast gives null for an
// unexpected type instead of throwing, so onSkip simply ignores anything but a string.
void ShareUtil::Awake() {
  RegisterMessage("onSkip", [this](const std::any& arg) {
    if (auto* s = std::any_cast<std::string>(&arg)) onSkip(*s);
  });
  RegisterMessage("onXianLiaoShareBack", [this](const std::any& arg) {
    if (auto* n = std::any_cast<int64_t>(&arg)) {
      onXianLiaoShareBack(*n);
      return;
    }
    // The number may also arrive as text. An empty or non-numeric text makes stoll throw, and so
    // does one out of range.
    const std::string* s = std::any_cast<std::string>(&arg);
    int64_t value = 0;
    size_t used = 0;
    try {
      if (s != nullptr) value = std::stoll(*s, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // stoll stops quietly at the first character it cannot use, so the count of characters read
    // must equal the length: "12" passes, while "12ab" reads 2 of 4 characters and is refused.
    if (s == nullptr || used == 0 || used != s->size()) {
      engine::Debug::LogError("onXianLiaoShareBack: not a number");
      return;
    }
    onXianLiaoShareBack(value);
  });
  RegisterMessage("onXianLiaoLoginBack", [this](const std::any& arg) {
    auto* s = std::any_cast<std::string>(&arg);
    // An argument of another type becomes "", which onXianLiaoLoginBack logs and drops.
    onXianLiaoLoginBack(s ? *s : std::string());
  });
}

// Needs shareService_ to be set already; without it no handler is installed and the service's
// answers do not reach the scripts.
void ShareUtil::Start() {
  sdk::ShareSDK* service = shareService_.get();
  if (service == nullptr) return;
  // The handlers hold a handle instead of `this`, because the service keeps them and may answer
  // after this component is gone; the handle then gives null and the answer is dropped.
  engine::Handle<ShareUtil> self(this);
  service->shareHandler = [self](int32_t reqID, ResponseState state, PlatformType platform, const sdk::Table& data) {
    if (ShareUtil* u = self.get()) u->OnShareResult(reqID, state, platform, data);
  };
  service->authHandler = [self](int32_t reqID, ResponseState state, PlatformType platform, const sdk::Table& data) {
    if (ShareUtil* u = self.get()) u->OnAuthResult(reqID, state, platform, data);
  };
  service->showUserHandler = [self](int32_t reqID, ResponseState state, PlatformType platform, const sdk::Table& data) {
    if (ShareUtil* u = self.get()) u->OnUserInfoResult(reqID, state, platform, data);
  };
}

void ShareUtil::Register(std::shared_ptr<ILuaCall> call) {
  BaseSDKUtil::Register(std::move(call));
  // The capture helper reports its camera captures (call 30) through the same caller.
  CaptureHelp::CaptureScreenHelp::setCall([](int32_t callId) {
    // The caller is looked up when a capture finishes, not when the handler is set, so a caller
    // registered later is used and a missing one is skipped.
    if (ILuaCall* c = luaCall()) c->call(callId);
  });
}

// ---- login

void ShareUtil::OnWeChatLogin(int32_t platformType) {
  engine::Debug::Log("login: authorising platform " + std::to_string(platformType));
  sdk::ShareSDK* service = shareService_.get();
  if (service == nullptr) return;
  // This only starts the first round; the answer arrives in OnAuthResult. An exception is sent to
  // the script as loginAuthBack with the Fail state, the same form as a failure reported by the
  // service.
  try {
    service->Authorize(static_cast<PlatformType>(platformType));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("login: ") + e.what());
    if (ILuaCall* c = luaCall())
      c->call(SDKLuaCallCmd::loginAuthBack, static_cast<int32_t>(ResponseState::Fail),
              TableArg(sdk::Table{{"msg", e.what()}}));
  }
}

void ShareUtil::OnAuthResult(int32_t, ResponseState state, PlatformType platform, const sdk::Table& data) {
  // The script hears of every state, including those that need no further step here, and before
  // the second round starts.
  if (ILuaCall* c = luaCall()) c->call(SDKLuaCallCmd::loginAuthBack, static_cast<int32_t>(state), TableArg(data));
  if (state == ResponseState::Fail) {
    PrintFailure(data);
  } else if (state == ResponseState::Success) {
    sdk::ShareSDK* service = shareService_.get();
    if (service == nullptr) return;
    try {
      // Starts the second round, whose answer goes to OnUserInfoResult. If the request throws, the
      // script already has its Success and gets no loginCallBack.
      service->GetUserInfo(platform);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("login: user info: ") + e.what());
    }
  }
}

void ShareUtil::OnUserInfoResult(int32_t, ResponseState state, PlatformType platform, const sdk::Table& data) {
  if (state == ResponseState::Fail) {
    PrintFailure(data);
    return;
  }
  if (state != ResponseState::Success) return;
  // The script receives the whole user table as JSON text, unlike the authorisation answer, which
  // goes out as a Lua table.
  const std::string json = data.dump();
  // The user table holds the account's ids and tokens: only its keys go to the log.
  std::string keys;
  // Keys exist only on an object; asking an array's iterator for one would throw.
  if (data.is_object()) {
    for (auto it = data.begin(); it != data.end(); ++it) keys += (keys.empty() ? "" : ", ") + it.key();
  }
  engine::Debug::Log("login: user info of platform " + std::to_string(static_cast<int32_t>(platform)) + " with " +
                     keys);
  ILuaCall* c = luaCall();
  if (c == nullptr) return;
  // WeChat sends the JSON alone; the other two add the platform number, which tells them apart
  // under the shared command. Further platforms send nothing.
  switch (platform) {
    case PlatformType::WeChat: c->call(SDKLuaCallCmd::loginCallBack, json); break;
    case PlatformType::Facebook:
    case PlatformType::GooglePlus: c->call(SDKLuaCallCmd::loginCallBack, json, static_cast<int32_t>(platform)); break;
    default: break;
  }
}

// ---- share

void ShareUtil::Share(int32_t platformType, const sdk::ShareContent& content) {
  // The common end of all share methods. A request the service accepts returns from inside the
  // try, and its result comes later to OnShareResult; whatever reaches the lines below has failed.
  sdk::ShareSDK* service = shareService_.get();
  std::string failure;
  if (service == nullptr) {
    failure = "the share service is not initialised";
  } else {
    try {
      service->ShareContent(static_cast<PlatformType>(platformType), content);
      return;
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  // The script gets state, platform and table in the same order as from OnShareResult, so one Lua
  // handler serves both.
  engine::Debug::LogError("share: " + failure);
  if (ILuaCall* c = luaCall())
    c->call(SDKLuaCallCmd::shareCallBack, static_cast<int32_t>(ResponseState::Fail), platformType,
            TableArg(sdk::Table{{"msg", failure}}));
}

namespace {
// rfind from position 0 tests only the start of the text, so "https" links match too. A local path
// must therefore not begin with "http".
void SetImage(sdk::ShareContent& content, const std::string& image) {
  if (image.rfind("http", 0) == 0)
    content.SetImageUrl(image);
  else
    content.SetImagePath(image);
}
}  // namespace

void ShareUtil::OnWeChatImgShare(int32_t platformType, const std::string& ImagePath) {
  sdk::ShareContent content;
  SetImage(content, ImagePath);
  content.SetShareType(ContentType::Image);
  Share(platformType, content);
}

void ShareUtil::OnWeChatWebShare(int32_t platformType, const std::string& title, const std::string& text,
                                 const std::string& url, const std::string& ImagePath) {
  sdk::ShareContent content;
  content.SetTitle(title);
  content.SetText(text);
  content.SetUrl(url);
  SetImage(content, ImagePath);
  content.SetShareType(ContentType::Webpage);
  Share(platformType, content);
}

void ShareUtil::OnWechatTextShare(int32_t platformType, const std::string& title, const std::string& text) {
  sdk::ShareContent content;
  content.SetTitle(title);
  content.SetText(text);
  content.SetShareType(ContentType::Text);
  Share(platformType, content);
}

// Returns before the picture is taken; the outcome reaches the script as shareCallBack.
void ShareUtil::WechatScreenShare() { StartCoroutine(ScreenShareTask(static_cast<int32_t>(PlatformType::WeChat))); }

void ShareUtil::MomScreenShare() { StartCoroutine(ScreenShareTask(static_cast<int32_t>(PlatformType::WeChatMoments))); }

// Takes the picture over two frames, writes it to one fixed path and shares that file. A later
// screenshot overwrites it, so the path is no place to keep a picture.
engine::Task ShareUtil::ScreenShareTask(int32_t platformType) {
  const std::string path = ScreenshotPath();
  const int32_t width = engine::Screen::width();
  const int32_t height = engine::Screen::height();
  auto texture = std::make_shared<engine::Texture2D>(width, height, "screenshot");
  // The pixels can be read only once the frame is fully drawn; an earlier read could catch an
  // unfinished picture.
  co_await engine::EndOfFrame{};
  const bool read =
      texture->ReadPixels(engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0);
  co_await engine::EndOfFrame{};
  texture->Apply();
  // A failed read and an encoder without output both leave `jpeg` empty and so end as the same
  // failure.
  std::vector<uint8_t> jpeg = read ? texture->EncodeToJPG() : std::vector<uint8_t>{};
  std::string failure;
  if (jpeg.empty()) {
    failure = "no screen picture";
  } else {
    try {
      KivCommon::Utils::FileUtils::WriteFileAtomic(path, jpeg.data(), jpeg.size());
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("share: the screen picture could not be written: ") + e.what());
      // The full reason goes to the log, while the script gets this short text.
      failure = "screen picture not written";
    }
  }
  // The task must stop here: an older screenshot may still lie at the same path, and going on
  // would share that one.
  if (!failure.empty()) {
    engine::Debug::LogError("share: " + failure + " at " + path);
    if (ILuaCall* c = luaCall())
      c->call(SDKLuaCallCmd::shareCallBack, static_cast<int32_t>(ResponseState::Fail), platformType,
              TableArg(sdk::Table{{"msg", failure}}));
    co_return;
  }
  sdk::ShareContent content;
  content.SetImagePath(path);
  content.SetShareType(ContentType::Image);
  Share(platformType, content);
}

void ShareUtil::StartScreen(const std::string& folderName, const std::string& retainFolder,
                            const std::string& fileName) {
  StartCoroutine(CaptureHelp::CaptureScreenHelp::CaptureScreen(folderName, retainFolder, fileName));
}

namespace {
// The camera that renders what a background capture shows.
engine::Camera* ShareCamera(engine::GameObject*& object) {
  // `object` is handed back too, because the caller may need other components of it. It can be set
  // even when the result is null, so the camera is what callers must test.
  object = engine::GameObject::Find("shareCamera");
  engine::Camera* camera = object != nullptr ? object->GetComponent<engine::Camera>() : nullptr;
  if (camera == nullptr) engine::Debug::LogError("share: no camera on \"shareCamera\"");
  return camera;
}
}  // namespace

void ShareUtil::StartBackScreen(const std::string& folderName, const std::string& retainFolder,
                                const std::string& fileName) {
  engine::GameObject* object = nullptr;
  engine::Camera* camera = ShareCamera(object);
  if (camera == nullptr) return;
  // The picture takes the size of the screen; StartBackScreenToCamera takes it from the camera
  // object's own rectangle.
  const engine::Rect rect(0, 0, static_cast<float>(engine::Screen::width()),
                          static_cast<float>(engine::Screen::height()));
  CaptureHelp::CaptureScreenHelp::Capture3(camera, rect, folderName, retainFolder, fileName);
}

void ShareUtil::StartBackScreenToCamera(const std::string& folderName, const std::string& retainFolder,
                                        const std::string& fileName) {
  engine::GameObject* object = nullptr;
  engine::Camera* camera = ShareCamera(object);
  if (camera == nullptr) return;
  auto* rt = object->GetComponent<engine::RectTransform>();
  if (rt == nullptr) {
    engine::Debug::LogError("share: \"shareCamera\" has no rectangle to size the capture");
    return;
  }
  // Only width and height are taken over, and the origin becomes 0. A rectangle at (-100, -50) of
  // 200 x 100 is captured as (0, 0, 200, 100).
  const engine::Rect size = rt->rect();
  CaptureHelp::CaptureScreenHelp::Capture3(camera, engine::Rect(0, 0, size.width, size.height), folderName,
                                           retainFolder, fileName);
}

void ShareUtil::ShareScreenByNameWect(const std::string& folderName, const std::string& fileName,
                                      int32_t sharePlatform) {
  // Checked before the path is built, so a folder named ".." cannot lead out of the share folder.
  // The script gets a Fail result instead of waiting for an answer.
  if (!PlainName(folderName) || !PlainName(fileName)) {
    engine::Debug::LogError("share: refused picture name \"" + folderName + "/" + fileName + "\"");
    if (ILuaCall* c = luaCall())
      c->call(SDKLuaCallCmd::shareCallBack, static_cast<int32_t>(ResponseState::Fail), sharePlatform,
              TableArg(sdk::Table{{"msg", "refused picture name"}}));
    return;
  }
  sdk::ShareContent content;
  content.SetImagePath(ShareImagePath(folderName, fileName));
  content.SetShareType(ContentType::Image);
  Share(sharePlatform, content);
}

void ShareUtil::ShareScreenByNameMom(const std::string& folderName, const std::string& fileName) {
  ShareScreenByNameWect(folderName, fileName, static_cast<int32_t>(PlatformType::WeChatMoments));
}

// Details are logged for Success and Fail when the data is an object; the script is told of every
// state. Strings are logged as they are, other values as JSON.
void ShareUtil::OnShareResult(int32_t, ResponseState state, PlatformType platform, const sdk::Table& data) {
  if ((state == ResponseState::Success || state == ResponseState::Fail) && data.is_object()) {
    for (auto it = data.begin(); it != data.end(); ++it)
      engine::Debug::Log("share result " + it.key() + " = " + (it->is_string() ? it->get<std::string>() : it->dump()));
  }
  if (ILuaCall* c = luaCall())
    c->call(SDKLuaCallCmd::shareCallBack, static_cast<int32_t>(state), static_cast<int32_t>(platform), TableArg(data));
}

void ShareUtil::OnShareInit() { Init(); }

// ---- device services

void ShareUtil::CopyToDevlop(const std::string& str) {
  try {
    engine::AndroidJavaObject tools(sdk::AppJavaClasses::kClipboardClass);
    auto activity = engine::AndroidJavaClass(engine::AndroidJavaRegistry::kPlayerClass)
                        .GetStatic<engine::AndroidJavaObject>("currentActivity");
    // The Java helper needs the current activity, so with none the text is not copied.
    if (!activity.isNull()) tools.Call("copyTextToClipboard", activity, str);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("clipboard: ") + e.what());
  }
}

// Three outcomes: the text, "default" when Java answers null, and "" when the call throws.
std::string ShareUtil::getTextFromClipboard() {
  std::string text;
  try {
    engine::AndroidJavaObject tools(sdk::AppJavaClasses::kClipboardClass);
    // Java answers null for an empty clipboard (or one holding no text).
    text = tools.Call<std::optional<std::string>>("getTextFromClipboard").value_or(std::string("default"));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("clipboard: ") + e.what());
  }
  engine::Debug::Log("Android getFromClipboard" + text);
  return text;
}

// Turns percent into a fraction: 85 becomes 0.85. A failed read of -1 becomes -0.01, so callers
// should test for a negative value and not for -1.
float ShareUtil::getBatteryValue() { return GetBatteryLevel() * 0.01f; }

// 0 stands for another platform and for a failed call as well as for a 0 from Java; only the log
// tells a failure apart.
int32_t ShareUtil::LocationStatus() {
  const engine::AndroidJavaClass* app = VromApplication();
  if (app == nullptr) return 0;
  try {
    return app->CallStatic<int32_t>("checkLocationStatus");
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("location status: ") + e.what());
    return 0;
  }
}

int32_t ShareUtil::CheckVoiceStatus() {
  const engine::AndroidJavaClass* app = VromApplication();
  if (app == nullptr) return 0;
  try {
    return app->CallStatic<int32_t>("checkVoiceStatus");
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("voice status: ") + e.what());
    return 0;
  }
}

void ShareUtil::StartLocation() { StartCoroutine(LocationTask()); }

engine::Task ShareUtil::LocationTask() {
  using engine::LocationService;
  using engine::LocationServiceStatus;
  // Checked first, so the service is not started and the script gets no locationCallBack.
  if (!LocationService::isEnabledByUser()) {
    // A service the user switched off gives no position.
    engine::Debug::LogWarning("location: the location service is switched off");
    co_await engine::NextFrame{};
    co_return;
  }
  LocationService::Start(10.0f, 10.0f);
  int32_t waits = 20;
  // Polls once a second for at most 20 rounds and leaves as soon as the status changes: a service
  // ready after 3 rounds leaves `waits` at 17.
  while (LocationService::status() == LocationServiceStatus::Initializing && waits > 0) {
    co_await engine::Seconds{1.0f};
    --waits;
  }
  if (waits <= 0) co_await engine::NextFrame{};
  // Read again after the wait, so a service that becomes ready in the last round or in the extra
  // frame still counts.
  const LocationServiceStatus status = LocationService::status();
  if (status == LocationServiceStatus::Failed) {
    engine::Debug::LogWarning("location: the location service failed");
    co_await engine::NextFrame{};
    co_return;
  }
  if (status != LocationServiceStatus::Running) {
    // No fix in the time allowed: the last reading would be stale.
    engine::Debug::LogWarning("location: no position after 20 s");
    LocationService::Stop();
    co_return;
  }
  if (ILuaCall* c = luaCall()) {
    // The reading is taken before the service is stopped below.
    const engine::LocationInfo fix = LocationService::lastData();
    char lat[32], lon[32];
    // Seven significant digits are about what a float holds, so the text shows no digits born of
    // the widening to double: 31.230416 becomes "31.23042". The buffers have ample room for this
    // format.
    std::snprintf(lat, sizeof lat, "%.7g", static_cast<double>(fix.latitude));
    std::snprintf(lon, sizeof lon, "%.7g", static_cast<double>(fix.longitude));
    c->call(SDKLuaCallCmd::locationCallBack, std::string(lat), std::string(lon));
  }
  LocationService::Stop();
  co_await engine::Seconds{100.0f};
}

void ShareUtil::QuitGame() { engine::Application::Quit(); }

// The pick may be answered after this method has returned, so the callback holds its own copies of
// `maxSize` and `handler`. The handler runs only for a picture that was loaded and encoded; a
// cancelled pick or an unusable file ends without a call.
void ShareUtil::OpenAlbum(int32_t maxSize, GetImageHandler handler) {
  auto permission = sdk::NativeGallery::GetImageFromGallery(
      [maxSize, handler](const std::optional<std::string>& path) {
        engine::Debug::Log("Image path: " + path.value_or("null"));
        if (!path) return;
        auto tex = sdk::NativeGallery::LoadImageAtPath(*path, maxSize, false, true);
        if (!tex) {
          engine::Debug::LogWarning("album: the picked file is no picture");
          return;
        }
        std::vector<uint8_t> png = EncodePng(*tex);
        std::string data = KivUtils::StaticExpansion::Base64Encode(png.data(), png.size());
        if (data.empty()) return;
        // The type is "png" whatever file was picked, because the pixels were encoded anew above.
        if (handler) handler("png", data);
      },
      "Select a PNG image", "image/png", maxSize);
  engine::Debug::Log("Permission result: " + std::to_string(static_cast<int32_t>(permission)));
}

void ShareUtil::VibrateMobile() { engine::Handheld::Vibrate(); }

// ---- native messages

void ShareUtil::onSkip(const std::string& url) {
  if (ILuaCall* c = luaCall()) c->call(SDKLuaCallCmd::AppUrlSkip, url);
  engine::Debug::Log("跳转了");
}

void ShareUtil::onXianLiaoShareBack(int64_t callBackType) {
  if (ILuaCall* c = luaCall()) c->call(SDKLuaCallCmd::xianLiaoShareBack, callBackType);
}

void ShareUtil::onXianLiaoLoginBack(const std::string& arrString) {
  if (arrString.empty()) {
    engine::Debug::LogError("onXianLiaoLoginBack is nil");
    return;
  }
  // Missing parts are filled with "", so the indexes 0 to 2 exist even for an answer such as "5".
  std::vector<std::string> parts = LoginParts(arrString);
  while (parts.size() < 3) parts.emplace_back();
  ILuaCall* c = luaCall();
  if (c == nullptr) return;
  // Only a first part of "0" passes the other two on: "0-abc-x-y" sends "0", "abc" and "x-y",
  // while "1-abc" sends "1" and two empty texts. The script gets three arguments in both cases.
  if (parts[0] == "0")
    c->call(SDKLuaCallCmd::xianLiaoLoginBack, parts[0], parts[1], parts[2]);
  else
    c->call(SDKLuaCallCmd::xianLiaoLoginBack, parts[0], std::string(), std::string());
}
