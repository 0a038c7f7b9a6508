#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// A web page handed to WeChat for a chat or for Moments.
struct WechatWebPage {
  static constexpr int kSceneChat = 0;
  static constexpr int kSceneMoments = 1;

  std::string pageUrl;
  std::string title;
  std::string mediaTagName;
  std::string description;
  std::vector<uint8_t> thumbData;  // empty: no thumbnail
  int scene = kSceneChat;
  bool textOnly = false;
};

// What the app asks WeChat for when the user signs in.
struct WechatAuthRequest {
  std::string openId;
  std::string scope;
  std::string state;
};

// What WeChat answers through a callback URL: the answer to a sign-in (with
// the authorisation code when errCode is 0), or to anything else (a share).
struct WechatAnswer {
  enum class Kind { kSignIn, kOther };
  static constexpr int kCancelled = -2;

  Kind kind = Kind::kOther;
  int errCode = 0;
  std::string code;  // sign-in answers only
};

// Hears the answers that the client reads out of callback URLs.
class WechatAnswerReceiver {
 public:
  virtual void onAnswer(const WechatAnswer& answer) = 0;

 protected:
  ~WechatAnswerReceiver() = default;
};

// The WeChat client on the phone, one per AppContext. Without an installed
// one, the machine's: WeChat is not installed, whatever is sent anyway is
// logged and refused, and no callback URL is understood. Main thread only.
class WechatClient {
 public:
  virtual ~WechatClient() = default;

  static WechatClient& current();
  // Makes `client` the current context's. Install before anything asks for
  // it; an existing client is kept and `client` dropped.
  static WechatClient& install(std::unique_ptr<WechatClient> client);

  virtual bool registerApp(const std::string& appId) = 0;
  virtual bool isAppInstalled() const = 0;
  // Whether the installed application takes this client's requests.
  virtual bool isApiSupported() const = 0;
  // The answers come later, through a callback URL.
  virtual bool sendWebPage(const WechatWebPage& page) = 0;
  virtual bool sendAuthRequest(const WechatAuthRequest& request) = 0;
  // Reads the answer a callback URL carries and tells `receiver` synchronously;
  // false when the URL is none of WeChat's.
  virtual bool handleOpenURL(const std::string& url, WechatAnswerReceiver& receiver) = 0;
  // Switches to the WeChat application.
  virtual bool openApp() = 0;
};

}  // namespace kit
