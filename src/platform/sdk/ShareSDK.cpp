/*
 * Simulates share, authorize and user-info requests, all of which run through Request. It picks
 * the reply configured for the operation, gives the request an id and records it, then either
 * raises the answer at once or keeps it until FireHeld. Raise builds the answer data and posts it
 * to the message queue, where the component's handler for that operation is called. Replies,
 * records, held answers and the id counter are shared by all components.
 */
#include "platform/sdk/ShareSDK.h"

#include <stdexcept>
#include <thread>

#include "platform/engine/Handle.h"
#include "platform/engine/NativeMessages.h"

namespace sdk {
namespace {

Table DefaultUser() {
  return Table{{"openid", "o-demo-0001"},
               {"nickname", "Demo Player"},
               {"sex", 1},
               {"province", "Shanghai"},
               {"city", "Shanghai"},
               {"country", "CN"},
               {"headimgurl", ""},
               {"unionid", "u-demo-0001"},
               {"access_token", "at-demo-0001"},
               {"refresh_token", "rt-demo-0001"}};
}

// An answer waiting to be raised. The owner is a handle, not a plain pointer, because the
// component may be destroyed before the answer is delivered.
struct Held {
  engine::Handle<ShareSDK> owner;
  ShareOp op;
  int32_t reqID;
  PlatformType platform;
  ShareSDK::Reply reply;
};

struct State {
  std::mutex mutex;
  // Indexed by the numeric value of ShareOp, so those values must stay within 0 to 2.
  ShareSDK::Reply replies[3];
  Table user = DefaultUser();
  std::vector<ShareSDK::RequestRecord> requests;
  std::vector<Held> held;
  int32_t nextReqID = 1;
};

State& S() {
  static State s;
  return s;
}

// Data set in the reply wins, even for a failure. Otherwise a failure gets an error table, a
// successful user-info request gets the user, and everything else gets an empty object rather than
// null.
Table AnswerData(ShareOp op, const ShareSDK::Reply& reply, const Table& user) {
  if (!reply.data.is_null()) return reply.data;
  if (reply.state == ResponseState::Fail)
    return Table{{"stack", "sdk.SimulatedError at share.Platform.request"}, {"msg", "simulated failure"}};
  if (op == ShareOp::GetUserInfo && reply.state == ResponseState::Success) return user;
  return Table::object();
}

// The native side raises the answer; the component takes it to the main thread, where the
// handler of the operation runs if the component is still there.
void Raise(Held h) {
  Table user;
  {
    std::lock_guard lock(S().mutex);
    // Read when the answer is raised, not when the request was made, so a held user-info request
    // sees a later SetUserInfo.
    user = S().user;
  }
  Table data = AnswerData(h.op, h.reply, user);
  auto deliver = [owner = h.owner, op = h.op, reqID = h.reqID, platform = h.platform, state = h.reply.state,
                  data = std::move(data)] {
    // Checked at delivery, since the component can go away while the message is queued; the answer
    // is then dropped.
    ShareSDK* sdk = owner.get();
    if (sdk == nullptr) return;
    // The handler is looked up only now, so one assigned after the request but before delivery
    // still receives the answer.
    const EventHandler& handler = op == ShareOp::Authorize     ? sdk->authHandler
                                  : op == ShareOp::GetUserInfo ? sdk->showUserHandler
                                                               : sdk->shareHandler;
    if (handler) handler(reqID, state, platform, data);
  };
  if (h.reply.onWorkerThread) {
    std::thread worker([deliver = std::move(deliver)]() mutable { engine::NativeMessages::Post(std::move(deliver)); });
    worker.join();
  } else {
    engine::NativeMessages::Post(std::move(deliver));
  }
}

}  // namespace

int32_t ShareSDK::Authorize(PlatformType platform) { return Request(ShareOp::Authorize, platform, nullptr); }
int32_t ShareSDK::GetUserInfo(PlatformType platform) { return Request(ShareOp::GetUserInfo, platform, nullptr); }
int32_t ShareSDK::ShareContent(PlatformType platform, const sdk::ShareContent& content) {
  return Request(ShareOp::Share, platform, &content);
}

int32_t ShareSDK::Request(ShareOp op, PlatformType platform, const sdk::ShareContent* content) {
  Held h{engine::Handle<ShareSDK>(this), op, 0, platform, {}};
  {
    std::lock_guard lock(S().mutex);
    h.reply = S().replies[static_cast<int>(op)];
    // Thrown before an id is taken or a record made: if the very first request is refused, the
    // next accepted one still gets id 1.
    if (h.reply.throwOnRequest) throw std::runtime_error("share SDK: request refused by the platform");
    h.reqID = S().nextReqID++;
    // Authorize and GetUserInfo pass no content, so their records hold a default-constructed one.
    S().requests.push_back({op, h.reqID, platform, content ? *content : sdk::ShareContent(), appKey});
    if (h.reply.held) {
      S().held.push_back(h);
      return h.reqID;
    }
  }
  // Saved first because h is moved into Raise.
  const int32_t reqID = h.reqID;
  Raise(std::move(h));
  return reqID;
}

void ShareSDK::Control::SetReply(ShareOp op, Reply reply) {
  std::lock_guard lock(S().mutex);
  S().replies[static_cast<int>(op)] = std::move(reply);
}

ShareSDK::Reply ShareSDK::Control::GetReply(ShareOp op) {
  std::lock_guard lock(S().mutex);
  return S().replies[static_cast<int>(op)];
}

void ShareSDK::Control::SetUserInfo(Table user) {
  std::lock_guard lock(S().mutex);
  S().user = std::move(user);
}

Table ShareSDK::Control::UserInfo() {
  std::lock_guard lock(S().mutex);
  return S().user;
}

std::vector<ShareSDK::RequestRecord> ShareSDK::Control::Requests() {
  std::lock_guard lock(S().mutex);
  return S().requests;
}

int32_t ShareSDK::Control::FireHeld() {
  std::vector<Held> held;
  {
    std::lock_guard lock(S().mutex);
    // Swapping empties the shared list, so an answer is raised once: with two held, this call
    // returns 2 and the next 0. It also lets the lock go before Raise, which locks the same
    // non-recursive mutex and would otherwise deadlock.
    held.swap(S().held);
  }
  for (auto& h : held) Raise(std::move(h));
  return static_cast<int32_t>(held.size());
}

// Held answers are discarded without being raised, and ids start again from 1, so an id from
// before the reset can occur again.
void ShareSDK::Control::Reset() {
  std::lock_guard lock(S().mutex);
  for (auto& r : S().replies) r = Reply();
  S().user = DefaultUser();
  S().requests.clear();
  S().held.clear();
  S().nextReqID = 1;
}

}  // namespace sdk
