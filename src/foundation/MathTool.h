#pragma once
// Tile-code conversions between the client's numbering (colour * 10 + number - 10), the
// server's (client + 10) and MahJong::CardValue records; list and vector copies; value array
// conversion; parking an object out of view. TransformUtil resets an object's local placement.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CardValue.h"
#include "foundation/StaticSerial.h"
#include "platform/engine/Transform.h"
#include "platform/engine/Vector3.h"

namespace KivUtils {

class MathTool {
 public:
  // Where objects are parked out of view.
  static constexpr engine::Vector3 nuPos{1000.0f, 0.0f, 0.0f};

  static MahJong::CardValue intToCardValue(int32_t code) {
    MahJong::CardValue v;
    v.m_color = static_cast<uint32_t>(code / 10 + 1);
    v.m_number = static_cast<uint32_t>(code % 10);
    return v;
  }
  static int32_t toServerMah(int32_t clientCode) { return clientCode + 10; }
  static int32_t toClientMah(int32_t serverCode) { return serverCode - 10; }
  static int32_t toServerMahNum(const MahJong::CardValue& v) {
    return static_cast<int32_t>(v.m_color * 10 + v.m_number);
  }
  static int32_t toClientMah(const MahJong::CardValue& v) {
    return static_cast<int32_t>(v.m_color * 10 + v.m_number) - 10;
  }
  static std::vector<int32_t> getMahList(const std::vector<MahJong::CardValue>& list) {
    std::vector<int32_t> out;
    out.reserve(list.size());
    for (const auto& v : list) out.push_back(toClientMah(v));
    return out;
  }
  // Each element's text followed by ",".
  template <class T>
  static std::string ToString(const std::vector<T>& list) {
    std::string out;
    for (const T& e : list) {
      out += serial::ChangeType<std::string>(e);
      out += ',';
    }
    return out;
  }
  template <class T>
  static std::vector<T> clone(const std::vector<T>& list) {
    return list;
  }
  static engine::Vector3 clone(const engine::Vector3& v) { return v; }
  // Each value converted to To; a value that does not convert raises an error.
  template <class To, class From>
  static std::vector<To> changeToArr(const std::vector<From>& values) {
    std::vector<To> out;
    out.reserve(values.size());
    for (const From& v : values) out.push_back(serial::ChangeType<To>(v));
    return out;
  }
  static void setNuShow(engine::Transform* t) {
    if (t) t->localPosition(nuPos);
  }
};

class TransformUtil {
 public:
  static void resetForm(engine::Transform* o) {
    if (!o) return;
    o->localPosition(engine::Vector3(0, 0, 0));
    o->localScale(engine::Vector3(1, 1, 1));
    o->localRotation(engine::Quaternion::identity());
  }
};

}  // namespace KivUtils
