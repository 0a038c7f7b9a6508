#include "kit/gui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "kit/base/MainQueue.h"

namespace kit {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void appendEntity(const std::string& entity, std::string& out) {
  if (entity == "amp") out += '&';
  else if (entity == "lt") out += '<';
  else if (entity == "gt") out += '>';
  else if (entity == "quot") out += '"';
  else if (entity == "apos" || entity == "#39") out += '\'';
  else if (entity == "nbsp") out += ' ';
  else if (!entity.empty() && entity[0] == '#') {
    const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
    const unsigned long code = std::strtoul(entity.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
    if (code == 0 || code > 0x10FFFF) return;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  } else {
    out += "&" + entity + ";";
  }
}

}  // namespace

WebView::WebView() {
  auto scroll = std::make_unique<ScrollView>();
  scroll->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
  scroll->setBackgroundColor(Color::white());
  scroll->setAlwaysBounceVertical(true);
  scrollView_ = addSubview(std::move(scroll));
  auto label = std::make_unique<Label>();
  label->setNumberOfLines(0);
  label->setFont(Font::system(16));
  label->setName("webPageText");
  textLabel_ = scrollView_->addSubview(std::move(label));
}

WebView::WebView(const Rect& frame) : WebView() { setFrame(frame); }

WebView::~WebView() { stopLoading(); }

void WebView::loadRequest(const std::string& url, double timeoutSeconds) {
  stopLoading();
  if (delegate_ && !delegate_->shouldStartLoad(*this, url)) return;
  url_ = url;
  timeout_ = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeout;
  HttpRequest request;
  request.url = url;
  HttpClient::Handlers handlers;
  // Safe: the transfer is a member; destroying or cancelling it silences both handlers.
  handlers.onFinish = [this](HttpResponse response) { didFinish(std::move(response)); };
  handlers.onProgress = [this] { didProgress(); };
  transfer_ = HttpClient::current().start(std::move(request), std::move(handlers));
  // Safe: the timer is a member of this view.
  timeoutTimer_.start(kit::seconds(timeout_), [this] { didTimeOut(); });
  if (delegate_) delegate_->didStartLoad(*this);
  report(0.1);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  stopLoading();
  url_ = baseURL;
  show(html);
  if (delegate_) delegate_->didFinishLoad(*this);
}

void WebView::stopLoading() {
  timeoutTimer_.stop();
  transfer_.reset();
}

void WebView::reload() {
  if (!url_.empty()) loadRequest(url_, timeout_);
}

void WebView::report(double progress) {
  progress_ = progress;
  if (onProgress) onProgress(progress);
}

void WebView::didProgress() {
  timeoutTimer_.start(kit::seconds(timeout_), [this] { didTimeOut(); });
  // Without a length to go by, each batch of bytes takes a third of what is left below 0.9.
  report(progress_ + (0.9 - progress_) / 3);
}

void WebView::didTimeOut() {
  transfer_.reset();
  if (delegate_) delegate_->didFailLoad(*this, kHttpTimedOutError);
}

void WebView::didFinish(HttpResponse response) {
  timeoutTimer_.stop();
  // The handler runs from the transfer: let it go after this call.
  std::unique_ptr<HttpTransfer> done = std::move(transfer_);
  if (!response.succeeded) {
    MainQueue::deleteSoon(std::move(done));
    if (delegate_) delegate_->didFailLoad(*this, response.error.empty() ? "The page could not be loaded" : response.error);
    return;
  }
  show(response.body);
  report(1);
  MainQueue::deleteSoon(std::move(done));
  if (delegate_) delegate_->didFinishLoad(*this);
}

void WebView::show(const std::string& html) {
  title_ = titleOfHTML(html);
  text_ = textOfHTML(html);
  textLabel_->setText(text_);
  setNeedsLayout();
  layoutIfNeeded();
}

void WebView::layoutSubviews() {
  const Rect b = bounds();
  scrollView_->setFrame(b);
  const double width = std::max(0.0, b.width - 16);
  const Size text = textLabel_->sizeThatFits({width, 0});
  textLabel_->setFrame({8, 8, width, text.height});
  scrollView_->setContentSize({b.width, text.height + 16});
}

std::string WebView::titleOfHTML(const std::string& html) {
  const std::string low = lower(html);
  const size_t open = low.find("<title");
  if (open == std::string::npos) return "";
  const size_t start = low.find('>', open);
  const size_t end = low.find("</title", start == std::string::npos ? open : start);
  if (start == std::string::npos || end == std::string::npos) return "";
  return textOfHTML(html.substr(start + 1, end - start - 1));
}

std::string WebView::textOfHTML(const std::string& html) {
  std::string out;
  bool pendingSpace = false;
  size_t i = 0;
  auto breakLine = [&] {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty() && out.back() != '\n') out += '\n';
    pendingSpace = false;
  };
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      const size_t close = html.find('>', i);
      if (close == std::string::npos) break;
      std::string tag = lower(html.substr(i + 1, close - i - 1));
      const size_t nameEnd = tag.find_first_of(" \t\r\n/");
      std::string name = tag.substr(0, nameEnd);
      if (!name.empty() && name[0] == '/') name = name.substr(1, name.find_first_of(" \t\r\n") - 1);
      if (name == "script" || name == "style" || name == "head" || name == "title") {
        if (tag[0] != '/') {
          const size_t end = lower(html).find("</" + name, close);
          i = end == std::string::npos ? html.size() : html.find('>', end) + 1;
          continue;
        }
      }
      if (name == "br" || name == "p" || name == "div" || name == "li" || name == "tr" || name == "h1" ||
          name == "h2" || name == "h3" || name == "h4") {
        breakLine();
      }
      i = close + 1;
      continue;
    }
    if (c == '&') {
      const size_t semi = html.find(';', i);
      if (semi != std::string::npos && semi - i <= 10) {
        if (pendingSpace && !out.empty() && out.back() != '\n') out += ' ';
        pendingSpace = false;
        appendEntity(html.substr(i + 1, semi - i - 1), out);
        i = semi + 1;
        continue;
      }
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      pendingSpace = true;
      ++i;
      continue;
    }
    if (pendingSpace && !out.empty() && out.back() != '\n') out += ' ';
    pendingSpace = false;
    out += c;
    ++i;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out;
}

void WebView::describe(std::vector<std::string>& fields) const {
  if (!url_.empty()) fields.push_back("url=\"" + url_ + "\"");
  if (isLoading()) fields.push_back("loading");
}

}  // namespace kit
