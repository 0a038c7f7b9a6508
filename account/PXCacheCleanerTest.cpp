#include "account/PXCacheCleaner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/audio/PXAudioRecord.h"
#include "core/net/PXGenericRequest.h"
#include "core/net/PXOwedRequests.h"
#include "kit/base/AppContext.h"
#include "kit/base/Files.h"
#include "kit/base/WeakPtr.h"
#include "kit/services/testing/FakeAudioService.h"
#include "kit/testing/TestEnvironment.h"

namespace {

TEST(PXCacheCleanerTest, SizeTextUsesThousandsAndDropsEmptyKilobytes) {
  struct Case {
    double bytes;
    const char* text;
  };
  const Case kCases[] = {
      {0, "0K"},          {999, "0K"},           {1000, "1.0K"},         {1500, "1.5K"},
      {999999, "1000.0K"}, {1000000, "1.0M"}, {25600000, "25.6M"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(PXCacheCleaner::sizeText(c.bytes), c.text);
  }
}

TEST(PXCacheCleanerTest, ClearKeepsWhatOthersStillNeedAndTheSizeCountsOnlyTheRest) {
  kit::testing::TestEnvironment env;
  const kit::Sandbox& sandbox = kit::AppContext::current().sandbox();
  const std::string caches = sandbox.cachesPath();
  const std::string tmp = sandbox.tmpPath();
  const std::string images = kit::joinPath(caches, "ImageCache");
  const std::string upload = kit::joinPath(tmp, "upload-1.amr");
  ASSERT_TRUE(kit::makeDirectories(kit::joinPath(caches, "network")));
  ASSERT_TRUE(kit::makeDirectories(kit::joinPath(images, "deep")));
  ASSERT_TRUE(kit::makeDirectories(tmp));
  ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(images, "a.png"), std::string(1500, 'a')));
  ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(images, "deep/b.png"), std::string(500, 'b')));
  ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(tmp, "download.tmp"), std::string(1000, 'c')));
  ASSERT_TRUE(kit::writeFileAtomically(upload, std::string(7000, 'u')));
  ASSERT_TRUE(kit::writeFileAtomically(kit::joinPath(tmp, "push.sock"), ""));
  // An unsent upload waiting in the retry queue names its file.
  kit::Value archived = kit::Value::dictionary();
  archived.set("url", "travel/upload");
  archived.set("upload_file_object", upload);
  archived.set("method", 1);
  std::unique_ptr<PXGenericRequest> request = PXGenericRequest::decode(archived);
  ASSERT_NE(request, nullptr);
  const std::string archive = kit::joinPath(caches, "network/1_abc_1.110");
  ASSERT_TRUE(kit::writeFileAtomically(archive, request->archive()));

  PXCacheCleaner cleaner;
  EXPECT_EQ(cleaner.cacheSize(), 3000);
  cleaner.clearCache();

  EXPECT_FALSE(kit::fileExists(images));
  EXPECT_FALSE(kit::fileExists(kit::joinPath(tmp, "download.tmp")));
  EXPECT_TRUE(kit::fileExists(archive));
  EXPECT_TRUE(kit::fileExists(upload));
  EXPECT_TRUE(kit::fileExists(kit::joinPath(tmp, "push.sock")));
  EXPECT_TRUE(kit::isDirectory(caches));
  EXPECT_TRUE(kit::isDirectory(tmp));
  EXPECT_EQ(PXCacheCleaner::sizeText(PXCacheCleaner().cacheSize()), "0K");
}

// A recording still being made is the person's: a clear between the end of
// its recording and its conversion must not take it (a guardian's request or
// an alarm's evidence records on while the settings are open).
TEST(PXCacheCleanerTest, ARecordingStillBeingMadeIsKept) {
  kit::testing::TestEnvironment env;
  kit::testing::FakeAudioService::install();
  struct Listener : PXAudioRecordDelegate {
    void audioRecordFinished(const std::string& amrPath, float) override { finished = amrPath; }
    std::string finished;
    kit::WeakPtrFactory<Listener> weakFactory{this};
  } listener;
  PXAudioRecord& record = PXAudioRecord::sharedInstance();
  record.setDelegate(listener.weakFactory.weakPtr());
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  ASSERT_TRUE(kit::makeDirectories(caches));
  const std::string path = kit::joinPath(caches, "alarmRecord_1.caf");
  record.startForFilePath(path, /*needMeters=*/false);
  env.fastForwardBy(std::chrono::seconds(2));
  PXCacheCleaner().clearCache();
  record.stopRecord();  // the recording is written; its conversion is still to come
  ASSERT_TRUE(kit::fileExists(path));
  PXCacheCleaner().clearCache();
  env.runUntilIdle();
  ASSERT_EQ(listener.finished, PXAudioRecord::amrPathForRecordPath(path));
  EXPECT_TRUE(kit::fileExists(listener.finished));
  // Handed over, it is no longer the recorder's to keep.
  EXPECT_TRUE(record.pathsInUse().empty());
}

// An upload owed while its record cannot be written (a full disk) names its
// file only in memory: a clear leaves that file all the same.
TEST(PXCacheCleanerTest, AnOwedUploadWhoseRecordCouldNotBeWrittenKeepsItsFile) {
  kit::testing::TestEnvironment env;
  const std::string caches = kit::AppContext::current().sandbox().cachesPath();
  ASSERT_TRUE(kit::makeDirectories(caches));
  const std::string note = kit::joinPath(caches, "imRecord_100_0.000000_0.000000.amr");
  ASSERT_TRUE(kit::writeFileAtomically(note, "#!AMR\nnote"));
  // No record can be written: a file holds the outbox's place.
  ASSERT_TRUE(kit::writeFileAtomically(PXOwedRequests::folderBesideCaches(caches), "not a folder"));
  std::unique_ptr<PXGenericRequest> request = PXGenericRequest::create("move/8/upload", PXParams{{"move_id", 8}});
  request->setUpload(kit::Value(note), "data");
  PXOwedRequests& owed = PXOwedRequests::sharedInstance();
  const uint64_t key = owed.keep(std::move(request), /*level=*/10);
  ASSERT_TRUE(owed.isPending(key));
  ASSERT_FALSE(owed.isStored(key));

  PXCacheCleaner().clearCache();
  EXPECT_TRUE(kit::fileExists(note));
}

}  // namespace
