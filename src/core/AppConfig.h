#pragma once
// The app configuration: server addresses, versions, language, log level and the develop flag.
// It is read from its user copy in the user configuration folder, which is seeded from a
// built-in resource on first start and wins from then on. The JSON member names are the field
// names; members absent from the file keep the defaults below. Fields without a default have
// no value until the file supplies one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Reflect.h"

struct AppConfig {
  std::optional<std::string> language;
  int32_t log = 0;
  std::optional<std::string> update_url;
  std::optional<std::string> update_sub_url;
  std::optional<std::string> update_list;
  std::optional<std::string> clientVersion;
  std::optional<std::string> resVersion;
  std::string version_lst;
  std::string absIconPath = "icon/";
  std::string login_url;
  std::string server_root;
  std::string server_url;
  std::string signin_url;
  std::string notice_url;
  std::string uplog_url = "http://127.0.0.1/tovelin/api/dataCollection.php";
  std::string verify_url;
  std::string channelCommon_url;
  bool isdevelop = false;
  bool needUpdate = true;
  std::string localServerLst;
  std::string clientlog_url;
  std::string developTag;

  // The record, loading it on the first read (and on every read while there is none). Null
  // when no user copy can be had.
  static AppConfig* Instance();
  // Loads the record once; does nothing when a record exists.
  static void initilize();
  // Forgets the record (tests and tools; the app keeps it until the process ends).
  static void Release();
  // The name of the built-in copy for the current platform: the app configuration name on
  // Android and iOS, that name followed by "_debug" elsewhere.
  static std::string BuiltinName();
  // The user copy's full path; "" before the settings are loaded.
  static std::string UserFile();
};
MJ_RECORD(AppConfig, language, log, update_url, update_sub_url, update_list, clientVersion, resVersion, version_lst,
          absIconPath, login_url, server_root, server_url, signin_url, notice_url, uplog_url, verify_url,
          channelCommon_url, isdevelop, needUpdate, localServerLst, clientlog_url, developTag)
