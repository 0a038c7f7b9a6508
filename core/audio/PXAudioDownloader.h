#pragma once

#include <functional>
#include <memory>
#include <string>

// A running download of the voice player. Destroying it cancels it: no
// callback comes afterwards.
class PXAudioDownload {
 public:
  virtual ~PXAudioDownload() = default;
};

// How the voice player fetches a note from the application server.
class PXAudioDownloader {
 public:
  struct Callbacks {
    std::function<void()> onSuccess;
    std::function<void(int code, const std::string& message)> onError;
  };

  virtual ~PXAudioDownloader() = default;

  // Downloads the server path (relative to the base URL) to `localPath`; the
  // callbacks run on the main thread. With `cacheable` and a file at
  // `localPath`, succeeds without a transfer, possibly before returning. A
  // failed download (an error answer, a cut transfer) leaves no file at `localPath`.
  virtual std::unique_ptr<PXAudioDownload> download(const std::string& serverPath, const std::string& localPath,
                                                    bool cacheable, Callbacks callbacks) = 0;
};
