#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/base/Value.h"

namespace kit {

// What Weibo answers through a callback URL: the answer to a sign-in
// (authorisation), or an answer of another kind.
struct WeiboAnswer {
  enum class Kind { kAuthorize, kOther };
  static constexpr int kSuccess = 0;

  Kind kind = Kind::kOther;
  int statusCode = kSuccess;
  std::string userId;       // authorisation answers only
  std::string accessToken;  // authorisation answers only
};

// Hears what the client reads out of Weibo's callback URLs.
class WeiboReceiver {
 public:
  // `answer` may be null.
  virtual void weiboDidReceiveAnswer(const WeiboAnswer* answer) = 0;
  // Weibo asks something of the application.
  virtual void weiboDidReceiveRequest() = 0;

 protected:
  ~WeiboReceiver() = default;
};

// A Weibo user as the web interface describes one.
struct WeiboUser {
  std::string userId;
  std::string name;
  std::string gender;  // "m", "f", "n" or empty
  std::string largeAvatarUrl;
  kit::Value dictionary;  // the user as Weibo sent it
};

// One request to Weibo's web interface, as its completion sees it.
struct WeiboWebRequest {
  std::string url;
};

// What a web request gave: a user, or another value.
struct WeiboWebResult {
  std::optional<WeiboUser> user;
  kit::Value value;
};

struct WeiboWebError {
  int code = 0;
  std::string message;
};

// Called on the main loop with the request, its result and, when it failed, the error.
using WeiboWebCompletion =
    std::function<void(const WeiboWebRequest& request, const WeiboWebResult& result, const WeiboWebError* error)>;

// A status to post on the signed-in user's behalf.
struct WeiboStatus {
  std::string text;
  std::optional<std::vector<uint8_t>> imageData;  // none: no picture
  std::string imageUrl;
  std::string accessToken;
  kit::Value otherProperties;
};

// The Weibo client on the phone and Weibo's web interface, one per
// AppContext. Without an installed one, the machine's: Weibo is not
// installed, a sign-in never starts, and web requests fail (no Weibo
// service is reachable from here). Main thread only.
class WeiboClient {
 public:
  virtual ~WeiboClient() = default;

  static WeiboClient& current();
  // Makes `client` the current context's. Install before anything asks for
  // it; an existing client is kept and `client` dropped.
  static WeiboClient& install(std::unique_ptr<WeiboClient> client);

  virtual void setDebugMode(bool enabled) = 0;
  virtual bool registerApp(const std::string& appKey) = 0;
  virtual bool isAppInstalled() const = 0;
  virtual bool canSingleSignOn() const = 0;
  // Starts a sign-in in the Weibo application; the answer comes through a callback URL.
  virtual bool sendAuthorizeRequest(const std::string& redirectURI, const std::string& scope) = 0;
  // Reads a callback URL and tells `receiver` synchronously; false when the
  // URL is none of Weibo's.
  virtual bool handleOpenURL(const std::string& url, WeiboReceiver& receiver) = 0;
  virtual void requestUserProfile(const std::string& userId, const std::string& accessToken,
                                  WeiboWebCompletion completion) = 0;
  virtual void postStatus(const WeiboStatus& status, WeiboWebCompletion completion) = 0;
};

}  // namespace kit
