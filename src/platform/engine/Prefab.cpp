/*
 * Converts trees of game objects to JSON and back, with a plain TreeNode tree as the middle form.
 * Text is parsed and checked into nodes before any object is created, so malformed input leaves
 * the world unchanged. Building creates the objects inactive, reads the component fields, resolves
 * references between objects and then applies the root's active state. Going the other way,
 * Capture copies live objects into nodes and NodeToJson writes them out. Prefabs and scene assets
 * keep the parsed nodes, so one parse can serve many builds.
 */
#include "platform/engine/Prefab.h"

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <functional>
#include <typeinfo>

#include "platform/engine/Debug.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"

namespace engine {

using nlohmann::json;

namespace detail {
// The fields stay as raw JSON until the component is built. Parsing checks that they form an
// object but not their contents, which are left to the component's OnDeserialize.
struct TreeComponent {
  std::string type;
  bool enabled = true;
  json fields = json::object();
};
// The defaults are what an absent key means when parsing. NodeToJson leaves out tag, layer and
// active when they hold these values, so a default changed here must change there too.
struct TreeNode {
  std::string name = "GameObject";
  std::string tag = "Untagged";
  int32_t layer = 0;
  bool active = true;
  Vector3 position{0, 0, 0};
  Quaternion rotation = Quaternion::identity();
  Vector3 scale{1, 1, 1};
  std::vector<TreeComponent> components;
  std::vector<std::shared_ptr<const TreeNode>> children;
};
}  // namespace detail

namespace {

using detail::TreeComponent;
using detail::TreeNode;

// Nesting deeper than this is refused so that a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 256;

// What building one tree shares between its field readers: the bundle the tree came from (for
// assets named by fields) and the reference resolutions that wait for the whole tree.
struct BuildContext {
  // Borrowed for the length of one BuildTree call; null when the tree came from plain text through
  // ObjectTree.
  const Prefab::AssetScope* scope = nullptr;
  GameObject* root = nullptr;
  std::vector<std::function<void(const FieldRefResolver&)>> deferred;
};

// Turns a stored reference into a live object of the tree just built. Paths start below the root
// and leave out its name: path "Arm/Hand" with component "Transform" gives the transform of Hand
// under the root's child Arm. An empty path means the root itself, and an empty component means
// the game object.
class TreeResolver final : public FieldRefResolver {
 public:
  explicit TreeResolver(GameObject* root) : root_(root) {}
  Object* Resolve(const FieldRef& ref) const override {
    // An earlier deferred callback may have destroyed the root, so this is checked for each
    // reference.
    if (!IsAlive(root_)) return nullptr;
    GameObject* go = root_;
    if (!ref.path.empty()) {
      Transform* t = root_->transform()->Find(ref.path);
      if (t == nullptr) return nullptr;
      go = t->gameObject();
    }
    if (ref.component.empty() || ref.component == "GameObject") return go;
    if (Component* c = go->GetComponent(ref.component)) return c;
    // "Transform" names the object's transform, whichever kind it is.
    if (ref.component == "Transform") return go->transform();
    return nullptr;
  }

 private:
  GameObject* root_;
};

// Gives a component typed access to its JSON fields. A Read that finds the field absent or of the
// wrong kind returns false and leaves the output untouched, so a default already in it survives.
// The JSON is held by reference and must outlive the reader.
class JsonFieldReader final : public FieldReader {
 public:
  explicit JsonFieldReader(const json& j, BuildContext* ctx = nullptr) : j_(j), ctx_(ctx) {}
  bool Read(std::string_view name, std::vector<double>& out) const override {
    const json* v = Find(name);
    if (!v || !v->is_array()) return false;
    // Collected aside first: an array such as [1, 2, "x"] fails at its third element without
    // leaving half a result in the output.
    std::vector<double> a;
    for (const json& e : *v) {
      if (!e.is_number()) return false;
      a.push_back(e.get<double>());
    }
    out = std::move(a);
    return true;
  }
  bool Read(std::string_view name, std::vector<std::string>& out) const override {
    const json* v = Find(name);
    if (!v || !v->is_array()) return false;
    std::vector<std::string> a;
    for (const json& e : *v) {
      if (!e.is_string()) return false;
      a.push_back(e.get<std::string>());
    }
    out = std::move(a);
    return true;
  }
  // Accepts a bare text as a path, or an object with optional path and component texts. An empty
  // object is valid and refers to the root.
  bool Read(std::string_view name, FieldRef& out) const override {
    const json* v = Find(name);
    if (!v) return false;
    FieldRef r;
    if (v->is_string()) {
      r.path = v->get<std::string>();
    } else if (v->is_object()) {
      auto p = v->find("path");
      auto c = v->find("component");
      if (p != v->end() && !p->is_string()) return false;
      if (c != v->end() && !c->is_string()) return false;
      if (p != v->end()) r.path = p->get<std::string>();
      if (c != v->end()) r.component = c->get<std::string>();
    } else {
      return false;
    }
    out = std::move(r);
    return true;
  }
  std::shared_ptr<Object> Asset(std::string_view name, std::type_index type) const override {
    // The bundle the tree came from is asked first, so its asset wins over one of the same name in
    // FieldAssets.
    if (ctx_ != nullptr && ctx_->scope != nullptr && *ctx_->scope) {
      if (auto found = (*ctx_->scope)(name, type)) return found;
    }
    return FieldAssets::Find(name, type);
  }
  void Defer(std::function<void(const FieldRefResolver&)> fn) const override {
    // Without a build there is no later moment to run the callback, so the base class decides what
    // happens to it.
    if (ctx_ == nullptr) return FieldReader::Defer(std::move(fn));
    ctx_->deferred.push_back(std::move(fn));
  }
  bool Has(std::string_view name) const override { return Find(name) != nullptr; }
  bool Read(std::string_view name, bool& out) const override {
    const json* v = Find(name);
    if (!v || !v->is_boolean()) return false;
    out = v->get<bool>();
    return true;
  }
  bool Read(std::string_view name, int64_t& out) const override {
    const json* v = Find(name);
    // Whole numbers only: 3 is accepted but 3.0 is a floating value to the JSON library and is
    // refused. Reading a double accepts both.
    if (!v || !v->is_number_integer()) return false;
    out = v->is_number_unsigned() ? static_cast<int64_t>(v->get<uint64_t>()) : v->get<int64_t>();
    return true;
  }
  bool Read(std::string_view name, double& out) const override {
    const json* v = Find(name);
    if (!v || !v->is_number()) return false;
    out = v->get<double>();
    return true;
  }
  bool Read(std::string_view name, std::string& out) const override {
    const json* v = Find(name);
    if (!v || !v->is_string()) return false;
    out = v->get<std::string>();
    return true;
  }

 private:
  // The pointer refers into the JSON itself and is null when the field is absent or the data is
  // not an object.
  const json* Find(std::string_view name) const {
    if (!j_.is_object()) return nullptr;
    auto it = j_.find(std::string(name));
    return it == j_.end() ? nullptr : &*it;
  }
  const json& j_;
  BuildContext* ctx_;
};

// Stores a component's fields into a JSON object owned by the caller. The root is needed only to
// turn object references into paths.
class JsonFieldWriter final : public FieldWriter {
 public:
  explicit JsonFieldWriter(json& j, const GameObject* root = nullptr) : j_(j), root_(root) {}
  void Write(std::string_view name, const std::vector<double>& value) override { j_[std::string(name)] = value; }
  void Write(std::string_view name, const std::vector<std::string>& value) override { j_[std::string(name)] = value; }
  void Write(std::string_view name, const FieldRef& value) override {
    json r = {{"path", value.path}};
    if (!value.component.empty()) r["component"] = value.component;
    j_[std::string(name)] = std::move(r);
  }
  // Climbs from the object to the root, putting each name in front, so Hand under Arm under the
  // root gives "Arm/Hand", the form TreeResolver reads. The root gives an empty path. An object
  // outside the tree runs out of parents and returns false, with the output unchanged.
  bool PathOf(const GameObject* go, std::string& out) const override {
    if (root_ == nullptr || go == nullptr) return false;
    std::string path;
    for (const GameObject* g = go; g != root_; g = g->parentObject()) {
      if (g == nullptr) return false;
      path = path.empty() ? g->name() : g->name() + "/" + path;
    }
    out = std::move(path);
    return true;
  }
  void Write(std::string_view name, bool value) override { j_[std::string(name)] = value; }
  void Write(std::string_view name, int64_t value) override { j_[std::string(name)] = value; }
  void Write(std::string_view name, double value) override { j_[std::string(name)] = value; }
  void Write(std::string_view name, std::string_view value) override { j_[std::string(name)] = std::string(value); }

 private:
  json& j_;
  const GameObject* root_;
};

// Demands exactly n numbers. On failure the output may be partly written, so callers must not use
// it then.
bool ReadFloats(const json& a, float* out, size_t n) {
  if (!a.is_array() || a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!a[i].is_number()) return false;
    out[i] = a[i].get<float>();
  }
  return true;
}

// Where a node sits, for error texts: a chain of (parent name, child index) up to the root.
// The text is built only when an error is reported, so reading a deep tree costs no text per
// level.
struct NodePath {
  // The links point into the stack frames of the ParseNode calls still running, so a path is
  // usable only while its parents are being parsed.
  const NodePath* parent = nullptr;
  const std::string* parentName = nullptr;  // null at the root
  size_t index = 0;
  const char* root = "root";
  size_t rootIndex = SIZE_MAX;  // for scenes: "roots[i]"
};

// Collects the chain from the node upwards and prints it from the top. For child 0 of Arm, itself
// child 2 of a root named Body, the text is "root/Body[2]/Arm[0]"; in a scene it starts with
// "roots[i]" instead.
std::string PathText(const NodePath& p) {
  std::vector<const NodePath*> chain;
  for (const NodePath* q = &p; q != nullptr; q = q->parent) chain.push_back(q);
  const NodePath* top = chain.back();
  std::string out = top->root;
  if (top->rootIndex != SIZE_MAX) out += "[" + std::to_string(top->rootIndex) + "]";
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    out += "/" + *(*it)->parentName + "[" + std::to_string((*it)->index) + "]";
  }
  return out;
}

// Checks one node and its descendants. The first problem sets the error and returns null, which
// each caller passes up, so a tree is accepted whole or not at all. Absent keys keep the TreeNode
// defaults and unknown keys are ignored.
std::shared_ptr<const TreeNode> ParseNode(const json& j, int depth, std::string& error, const NodePath& path) {
  if (depth > kMaxDepth) {
    error = PathText(path) + ": nesting too deep";
    return nullptr;
  }
  if (!j.is_object()) {
    error = PathText(path) + ": a node must be an object";
    return nullptr;
  }
  auto n = std::make_shared<TreeNode>();
  // An absent key counts as success and leaves the default; false means the key is there but is
  // not a text.
  auto text = [&](const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  if (!text("name", n->name) || !text("tag", n->tag)) {
    error = PathText(path) + ": name and tag must be texts";
    return nullptr;
  }
  if (auto it = j.find("layer"); it != j.end()) {
    // The kind is tested first because get would throw on a value that is not a number.
    if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 31) {
      error = PathText(path) + ": layer must be an integer 0..31";
      return nullptr;
    }
    n->layer = it->get<int32_t>();
  }
  if (auto it = j.find("active"); it != j.end()) {
    if (!it->is_boolean()) {
      error = PathText(path) + ": active must be true or false";
      return nullptr;
    }
    n->active = it->get<bool>();
  }
  float f[4];
  if (auto it = j.find("position"); it != j.end()) {
    if (!ReadFloats(*it, f, 3)) return error = PathText(path) + ": position must be [x, y, z]", nullptr;
    n->position = Vector3(f[0], f[1], f[2]);
  }
  // When both are given, rotation wins and euler is not even checked.
  if (auto it = j.find("rotation"); it != j.end()) {
    if (!ReadFloats(*it, f, 4)) return error = PathText(path) + ": rotation must be [x, y, z, w]", nullptr;
    n->rotation = Quaternion(f[0], f[1], f[2], f[3]);
  } else if (auto e = j.find("euler"); e != j.end()) {
    if (!ReadFloats(*e, f, 3)) return error = PathText(path) + ": euler must be [x, y, z]", nullptr;
    n->rotation = Quaternion::Euler(f[0], f[1], f[2]);
  }
  if (auto it = j.find("scale"); it != j.end()) {
    if (!ReadFloats(*it, f, 3)) return error = PathText(path) + ": scale must be [x, y, z]", nullptr;
    n->scale = Vector3(f[0], f[1], f[2]);
  }
  if (auto it = j.find("components"); it != j.end()) {
    if (!it->is_array()) return error = PathText(path) + ": components must be an array", nullptr;
    for (const json& c : *it) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return error = PathText(path) + ": a component needs a \"type\" text", nullptr;
      TreeComponent tc;
      tc.type = c["type"].get<std::string>();
      if (auto en = c.find("enabled"); en != c.end()) {
        if (!en->is_boolean()) return error = PathText(path) + ": enabled must be true or false", nullptr;
        tc.enabled = en->get<bool>();
      }
      if (auto fl = c.find("fields"); fl != c.end()) {
        if (!fl->is_object()) return error = PathText(path) + ": fields must be an object", nullptr;
        tc.fields = *fl;
      }
      n->components.push_back(std::move(tc));
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) return error = PathText(path) + ": children must be an array", nullptr;
    for (size_t i = 0; i < it->size(); ++i) {
      // Points at this call's path and at the node's name, which was read above and stays put
      // while the children are parsed.
      NodePath childPath{&path, &n->name, i};
      auto child = ParseNode((*it)[i], depth + 1, error, childPath);
      if (!child) return nullptr;
      n->children.push_back(std::move(child));
    }
  }
  return n;
}

std::shared_ptr<const TreeNode> ParseText(std::string_view text, std::string& error) {
  // With the last argument false, bad text gives a discarded value instead of an exception.
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    error = "not valid JSON";
    return nullptr;
  }
  return ParseNode(j, 0, error, NodePath{});
}

// Leaves out what parsing would restore by default but writes the pose every time. Rotation goes
// out as the quaternion, so a round trip needs no conversion through angles.
json NodeToJson(const TreeNode& n) {
  json j = json::object();
  j["name"] = n.name;
  if (n.tag != "Untagged") j["tag"] = n.tag;
  if (n.layer != 0) j["layer"] = n.layer;
  if (!n.active) j["active"] = false;
  j["position"] = {n.position.x, n.position.y, n.position.z};
  j["rotation"] = {n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w};
  j["scale"] = {n.scale.x, n.scale.y, n.scale.z};
  if (!n.components.empty()) {
    json cs = json::array();
    for (const auto& c : n.components) {
      json cj = {{"type", c.type}};
      if (!c.enabled) cj["enabled"] = false;
      if (!c.fields.empty()) cj["fields"] = c.fields;
      cs.push_back(std::move(cj));
    }
    j["components"] = std::move(cs);
  }
  if (!n.children.empty()) {
    json ch = json::array();
    for (const auto& c : n.children) ch.push_back(NodeToJson(*c));
    j["children"] = std::move(ch);
  }
  return j;
}

// Copies an object and its descendants into nodes. The root is handed down unchanged so that
// references written at any depth are relative to the top of the tree, not to the object being
// copied.
std::shared_ptr<const TreeNode> Capture(const GameObject* go, int depth, const GameObject* root) {
  auto n = std::make_shared<TreeNode>();
  n->name = go->name();
  n->tag = go->tag();
  n->layer = go->layer();
  n->active = go->activeSelf();
  Transform* t = go->transform();
  n->position = t->localPosition();
  n->rotation = t->localRotation();
  n->scale = t->localScale();
  for (Component* c : go->GetAllComponents()) {
    // A plain transform is the node's pose; a derived one (RectTransform) is also listed as a
    // component so that building the node puts it back.
    if (c == t && typeid(*t) == typeid(Transform)) continue;
    TreeComponent tc;
    tc.type = c->typeName();
    // Only behaviours have an enabled state to record; other components keep the default of true.
    if (c->isBehaviour()) tc.enabled = static_cast<Behaviour*>(c)->enabled();
    JsonFieldWriter w(tc.fields, root);
    c->OnSerialize(w);
    n->components.push_back(std::move(tc));
  }
  // Children below the limit are left out. ParseNode accepts the same greatest depth, so a
  // captured tree does not exceed the limit when read back.
  if (depth < kMaxDepth) {
    for (int32_t i = 0, k = t->childCount(); i < k; ++i) {
      Transform* child = t->GetChild(i);
      if (child != nullptr && child->gameObject() != nullptr)
        n->children.push_back(Capture(child->gameObject(), depth + 1, root));
    }
  }
  return n;
}

// Applies a node to an existing object: pose first, then components, then children, depth first. A
// parent's fields are therefore read before those of its children.
void Fill(GameObject* go, const TreeNode& n, BuildContext& ctx) {
  go->tag(n.tag);
  go->layer(n.layer);
  Transform* t = go->transform();
  t->localPosition(n.position);
  t->localRotation(n.rotation);
  t->localScale(n.scale);
  for (const auto& c : n.components) {
    // The object already has its transform, and its pose was set above.
    if (c.type == "Transform") continue;
    Component* comp = go->AddComponent(c.type);
    if (comp == nullptr) continue;  // unknown type: AddComponent has logged it
    JsonFieldReader r(c.fields, &ctx);
    CallHook([&] { comp->OnDeserialize(r); });
    if (!c.enabled && comp->isBehaviour()) static_cast<Behaviour*>(comp)->enabled(false);
  }
  t = go->transform();  // a rect transform may have taken the plain one's place
  for (const auto& child : n.children) {
    GameObject* cg = GameObject::Create(child->name);
    // Children are built inactive so that their components' fields are read before Awake.
    cg->SetActive(false);
    cg->transform()->SetParent(t, false);
    Fill(cg, *child, ctx);
    // With the root still inactive this sets just the child's own flag; it becomes active in the
    // hierarchy when the root is switched on.
    cg->SetActive(child->active);
  }
}

// The root is built inactive and switched on at the end, so Awake and OnEnable see every
// component of the tree with its fields read, as a loaded prefab's components do.
GameObject* BuildTree(const TreeNode& n, Transform* parent, const std::string& name,
                      const Prefab::AssetScope* scope = nullptr) {
  GameObject* go = GameObject::Create(name);
  go->SetActive(false);
  if (parent != nullptr) go->transform()->SetParent(parent, false);
  BuildContext ctx;
  ctx.scope = scope;
  ctx.root = go;
  Fill(go, n, ctx);
  // References inside the tree resolve once every object exists, before any Awake.
  TreeResolver resolver(go);
  // The callbacks run in the order the fields were read.
  for (auto& fn : ctx.deferred) CallHook([&] { fn(resolver); });
  go->SetActive(n.active);
  return go;
}

}  // namespace

Prefab::Prefab(std::string name, std::shared_ptr<const detail::TreeNode> root)
    : Object(std::move(name)), root_(std::move(root)) {}

// The error text is written only on failure, and a null pointer for it is allowed.
std::shared_ptr<Prefab> Prefab::FromJson(std::string name, std::string_view text, std::string* error) {
  std::string why;
  auto root = ParseText(text, why);
  if (!root) {
    if (error) *error = why;
    return nullptr;
  }
  return std::make_shared<Prefab>(std::move(name), std::move(root));
}

// Takes a snapshot: later changes to the live object do not reach the prefab.
std::shared_ptr<Prefab> Prefab::FromGameObject(const GameObject* root) {
  if (!IsAlive(root)) return nullptr;
  return std::make_shared<Prefab>(root->name(), Capture(root, 0, root));
}

GameObject* Prefab::Instantiate(Transform* parent) const {
  if (destroyed() || !root_) return nullptr;
  // Only the root gets the suffix: "Enemy" becomes "Enemy(Clone)", while its children keep their
  // names. Build keeps the root's name as well.
  return BuildTree(*root_, parent, root_->name + "(Clone)", &scope_);
}

GameObject* Prefab::Build(Transform* parent) const {
  if (destroyed() || !root_) return nullptr;
  return BuildTree(*root_, parent, root_->name, &scope_);
}

// Reads the data of the first matching root component without creating any object. The reader has
// no build context, so assets come from FieldAssets alone. The result is true once a match is
// found, even if the callback is empty.
bool Prefab::ReadRootComponent(std::string_view type, const std::function<void(const FieldReader&)>& read) const {
  if (destroyed() || !root_) return false;
  for (const auto& c : root_->components) {
    if (c.type != type) continue;
    JsonFieldReader r(c.fields);
    if (read) CallHook([&] { read(r); });
    return true;
  }
  return false;
}

std::string Prefab::ToJson() const { return root_ ? NodeToJson(*root_).dump() : std::string(); }

const std::string& Prefab::rootName() const {
  // The function returns a reference, so the fallback text has to outlive the call.
  static const std::string empty;
  return root_ ? root_->name : empty;
}

SceneAsset::SceneAsset(std::string name, std::string sceneName,
                       std::vector<std::shared_ptr<const detail::TreeNode>> roots)
    : Object(std::move(name)), sceneName_(std::move(sceneName)), roots_(std::move(roots)) {}

std::shared_ptr<SceneAsset> SceneAsset::FromJson(std::string name, std::string_view text, std::string* error) {
  auto fail = [&](std::string why) -> std::shared_ptr<SceneAsset> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  json j = json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("a scene must be a JSON object");
  // The asset's own name stands in when the file gives none.
  std::string sceneName = name;
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) return fail("scene name must be a text");
    sceneName = it->get<std::string>();
  }
  std::vector<std::shared_ptr<const TreeNode>> roots;
  if (auto it = j.find("roots"); it != j.end()) {
    if (!it->is_array()) return fail("roots must be an array");
    std::string why;
    for (size_t i = 0; i < it->size(); ++i) {
      NodePath rootPath;
      rootPath.root = "roots";
      rootPath.rootIndex = i;
      auto n = ParseNode((*it)[i], 0, why, rootPath);
      // One bad root refuses the whole scene. A missing roots key is accepted and gives an empty
      // scene.
      if (!n) return fail(why);
      roots.push_back(std::move(n));
    }
  }
  return std::make_shared<SceneAsset>(std::move(name), std::move(sceneName), std::move(roots));
}

void SceneAsset::BuildRoots() const {
  if (destroyed()) return;
  // Each root is built and activated before the next one is created. References resolve inside a
  // single root's tree, and an Awake in the first root cannot yet find the later ones.
  for (const auto& r : roots_) BuildTree(*r, nullptr, r->name, &scope_);
}

namespace ObjectTree {
std::string Serialize(const GameObject* root) {
  // A null or destroyed root gives an empty text, which Deserialize reports as invalid JSON.
  if (!IsAlive(root)) return std::string();
  return NodeToJson(*Capture(root, 0, root)).dump();
}

GameObject* Deserialize(std::string_view text, Transform* parent, std::string* error) {
  std::string why;
  auto root = ParseText(text, why);
  if (!root) {
    if (error) *error = why;
    return nullptr;
  }
  // No asset scope is passed, so asset fields are looked up in FieldAssets only.
  return BuildTree(*root, parent, root->name);
}
}  // namespace ObjectTree

}  // namespace engine
