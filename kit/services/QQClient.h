#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/base/Value.h"

namespace kit {

// A link with title, description and preview picture, sent to QQ.
struct QQNewsMessage {
  std::string url;
  std::string title;
  std::string description;
  std::vector<uint8_t> previewData;  // empty: no preview
};

// The answer to a profile request. `json` is null when the answer carries none.
struct QQProfileAnswer {
  int returnCode = 0;
  kit::Value json;
};

// What the QQ client reports about a sign-in and a profile request.
class QQSignInReceiver {
 public:
  virtual void qqDidSignIn() = 0;
  virtual void qqDidNotSignIn(bool cancelled) = 0;
  virtual void qqSignInHadNoNetwork() = 0;
  // `answer` may be null.
  virtual void qqProfileAnswer(const QQProfileAnswer* answer) = 0;

 protected:
  ~QQSignInReceiver() = default;
};

// One sign-in object: it holds the token and open id once a sign-in has
// succeeded and reports to its receiver, which must outlive it.
class QQAuthorization {
 public:
  virtual ~QQAuthorization() = default;

  virtual std::string accessToken() const = 0;
  virtual std::string openId() const = 0;
  // Starts a sign-in in the QQ application (`inBrowser` false) or the browser;
  // the outcome reaches the receiver after the callback URL.
  virtual bool authorize(const std::vector<std::string>& permissions, bool inBrowser) = 0;
  // False when the request is refused at once; else the answer comes later.
  virtual bool requestProfile() = 0;
};

// The QQ client on the phone, one per AppContext. Without an installed one,
// the machine's: QQ is not installed, a sign-in never starts, a profile
// request is refused and a send answers "not installed". Main thread only.
class QQClient {
 public:
  // What a send answers.
  enum SendCode : int {
    kSendFailed = -1,
    kSent = 0,
    kNotInstalled = 1,
    kApiNotSupported = 2,
    kMessageTypeInvalid = 3,
    kMessageContentNull = 4,
    kMessageContentInvalid = 5,
    kAppNotRegistered = 6,
  };

  virtual ~QQClient() = default;

  static QQClient& current();
  // Makes `client` the current context's. Install before anything asks for
  // it; an existing client is kept and `client` dropped.
  static QQClient& install(std::unique_ptr<QQClient> client);

  virtual std::unique_ptr<QQAuthorization> createAuthorization(const std::string& appId,
                                                                QQSignInReceiver& receiver) = 0;
  virtual bool isAppInstalled() const = 0;
  virtual bool supportsSingleSignOn() const = 0;
  virtual int sendNews(const QQNewsMessage& message) = 0;
  virtual int sendText(const std::string& text) = 0;
  // Hands a callback URL to the sign-in object it belongs to; false when the
  // URL is none of QQ's.
  virtual bool handleOpenURL(const std::string& url) = 0;
};

}  // namespace kit
