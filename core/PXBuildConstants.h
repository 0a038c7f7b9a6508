#pragma once

// The application's build constants: what it says about itself, the device it
// presents itself as (the app's configuration may override the device), the
// base URLs of the application server, and the keys of the client services.
//
// No real server is named: both base URLs sit under the reserved ".invalid"
// domain, so an app whose "domain" setting is not set fails its requests at
// once and never sends traffic anywhere unintended.

// The application's short version and bundle identifier.
inline constexpr char kPXShortVersion[] = "2.1.4";
inline constexpr char kPXBundleIdentifier[] = "org.tollan.citizen";
// The product word of the User-Agent and the signature.
inline constexpr char kPXProductName[] = "tollan";

// The device the app presents itself as, unless configured otherwise.
inline constexpr char kPXDefaultDeviceModel[] = "iPhone7,2";
inline constexpr char kPXDefaultSystemName[] = "iPhone OS";
inline constexpr char kPXDefaultSystemVersion[] = "8.4";
inline constexpr double kPXDefaultScreenWidth = 320;

// The application server: the production server is the default; the test
// server's entry is kept beside it and never chosen by the app.
inline constexpr char kPXProductionBaseURL[] = "https://api.tollan.invalid/";
inline constexpr char kPXTestBaseURL[] = "https://api-test.tollan.invalid/";

// The service agreement page on the service's static web host and the
// support e-mail address, shown by the about screens (with the publisher's name).
inline constexpr char kPXServiceAgreementURL[] = "https://static.tollan.invalid/agreement.html";
inline constexpr char kPXSupportEmail[] = "support@tollan.invalid";

// The public web host whose reachability changes trigger a network-state update.
inline constexpr char kPXReachabilityProbeHost[] = "www.example.com";

// Client-service keys.
inline constexpr char kPXStatisticsAppKey[] = "5c1e0a9b3d";  // 10 lower-case hexadecimal characters
inline constexpr char kPXMapKey[] = "tollan-map-key-0001";
inline constexpr char kPXWechatAppId[] = "wx0tollan00000000";
inline constexpr char kPXWeiboAppKey[] = "0000000001";
inline constexpr char kPXQQAppId[] = "1100000001";
// Sent only as the "secret" of WeChat's token request.
inline constexpr char kPXWechatAppSecret[] = "0123456789abcdef0123456789abcdef";  // 32 lower-case hexadecimal characters
// WeChat's public OAuth interface (token and profile), always over HTTPS.
inline constexpr char kPXWechatOAuthBaseURL[] = "https://oauth.wechat.invalid/";
// The redirect address registered for the application with Weibo.
inline constexpr char kPXWeiboRedirectURI[] = "https://www.tollan.invalid/weibo/redirect";

// Share texts: the application's public download link and the publishing
// authority's name and short name (the about screen names the publisher too).
inline constexpr char kPXDownloadURL[] = "https://www.tollan.invalid/download";
inline constexpr char kPXPublisherName[] = "省公安厅";
inline constexpr char kPXPublisherShortName[] = "省厅";
// The application's page in the platform's application store ("去评分").
inline constexpr char kPXAppStoreURL[] = "https://apps.tollan.invalid/app/tollan";

// The push service's keys for the application.
inline constexpr unsigned kPXPushAccessId = 2200000001u;
inline constexpr char kPXPushAccessKey[] = "I4TOLLAN21AB";  // 12 upper-case letters and digits

// The host of the service's public share pages (the invitation page a QQ
// share links to).
inline constexpr char kPXShareHost[] = "share.tollan.invalid";
