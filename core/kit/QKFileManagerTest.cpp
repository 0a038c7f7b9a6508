#include <gtest/gtest.h>

#include "core/kit/QKBundle.h"
#include "core/kit/QKFileManager.h"
#include "kit/base/Files.h"
#include "kit/testing/TestEnvironment.h"

namespace {

class QKFileManagerTest : public ::testing::Test {
 protected:
  // Writes `contents` at `relative` below the test's root folder, making folders on the way.
  std::string put(const std::string& relative, const std::string& contents = "x") {
    const std::string path = kit::joinPath(root_, relative);
    EXPECT_TRUE(kit::makeDirectories(path.substr(0, path.find_last_of('/'))));
    EXPECT_TRUE(kit::writeFileAtomically(path, contents));
    return path;
  }
  std::vector<std::string> relative(const std::vector<std::string>& paths) const {
    std::vector<std::string> out;
    for (const std::string& p : paths) out.push_back(p.substr(root_.size() + 1));
    return out;
  }

  kit::testing::TestEnvironment env_;
  const std::string root_ = kit::joinPath(env_.homePath(), "bundle");
};

using Files = std::vector<std::string>;

TEST_F(QKFileManagerTest, ListsFilesByExactExtensionInEveryFolder) {
  put("tollan.db_1.sql");
  put("sql/tollan.db_3.sql");
  put("sql/deeper/config.db_2.sql");
  put("UPPER.SQL");
  put("notes.txt");
  put(".hidden/tollan.db_4.sql");
  put(".tollan.db_5.sql");
  ASSERT_TRUE(kit::makeDirectories(kit::joinPath(root_, "empty.sql")));

  using M = QKFileManager;
  EXPECT_EQ(relative(M::qk_filesInDirectory(root_, {"sql"}, M::kSkipsHiddenFiles)),
            (Files{"sql/deeper/config.db_2.sql", "sql/tollan.db_3.sql", "tollan.db_1.sql"}));
  EXPECT_EQ(relative(M::qk_filesInDirectory(root_, {"sql"}, 0)),
            (Files{".hidden/tollan.db_4.sql", ".tollan.db_5.sql", "sql/deeper/config.db_2.sql",
                   "sql/tollan.db_3.sql", "tollan.db_1.sql"}));
  EXPECT_EQ(relative(M::qk_filesInDirectory(
                root_, {}, M::kSkipsHiddenFiles | M::kSkipsSubdirectoryDescendants)),
            (Files{"UPPER.SQL", "notes.txt", "tollan.db_1.sql"}));

  std::vector<std::string> failed;
  const auto handler = [&](const std::string& path, const QKFileError&) {
    failed.push_back(path);
    return true;
  };
  EXPECT_TRUE(M::qk_filesInDirectory(kit::joinPath(root_, "absent"), {}, 0, handler).empty());
  EXPECT_EQ(failed.size(), 1u);
}

TEST_F(QKFileManagerTest, SizesCountFilesAndFoldersBelowAPath) {
  put("a/one", "12345");
  put("a/b/two", "123");
  put("a/b/c/.three", "1");
  int32_t files = -1;
  int32_t folders = -1;
  QKFileError error;
  EXPECT_EQ(QKFileManager::qk_sizeForDirectory(kit::joinPath(root_, "a"), &files, &folders, &error),
            9);
  EXPECT_EQ(files, 3);
  EXPECT_EQ(folders, 2);
  EXPECT_EQ(QKFileManager::qk_fileSizeForPath(kit::joinPath(root_, "a")), 9);
  EXPECT_EQ(QKFileManager::qk_fileSizeForPath(kit::joinPath(root_, "a/one")), 5);
  EXPECT_EQ(QKFileManager::qk_fileSizeForPath(kit::joinPath(root_, "absent"), &error), 0);

  // A file is not a folder: with an error out, the counts stay as they were.
  files = folders = 7;
  EXPECT_EQ(
      QKFileManager::qk_sizeForDirectory(kit::joinPath(root_, "a/one"), &files, &folders, &error),
      0);
  EXPECT_EQ(error.domain, kQKFileManagerErrorDomain);
  EXPECT_EQ(error.code, -1);
  EXPECT_EQ(error.description, "Given path is not a directory.");
  EXPECT_EQ(files, 7);
  EXPECT_EQ(QKFileManager::qk_sizeForDirectory(kit::joinPath(root_, "absent"), &files, &folders),
            0);
  EXPECT_EQ(files, 0);
  EXPECT_EQ(folders, 0);
}

TEST_F(QKFileManagerTest, SubDirectoriesAreMadeOrListedButNeverOverAFile) {
  using D = QKFileManager::SearchPathDirectory;
  QKFileError error;
  const std::optional<std::string> missing =
      QKFileManager::qk_subDirectoryURLWithPathComponent("voice/cache", D::kCaches, false, &error);
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, QKBundle::qk_mainBundlePathForCaches() + "/voice/cache");
  EXPECT_FALSE(kit::isDirectory(*missing));
  EXPECT_EQ(QKFileManager::qk_subDirectoryURLWithPathComponent("voice/cache", D::kCaches, true),
            missing);
  EXPECT_TRUE(kit::isDirectory(*missing));
  EXPECT_EQ(QKFileManager::qk_subDirectoryURLWithPathComponent("", D::kDocument, false),
            QKBundle::qk_mainBundlePathForDocuments());

  ASSERT_TRUE(kit::writeFileAtomically(QKBundle::qk_mainBundlePathForDocuments() + "/taken", "x"));
  EXPECT_EQ(QKFileManager::qk_subDirectoryURLWithPathComponent("taken", D::kDocument, true, &error),
            std::nullopt);
  EXPECT_EQ(error.description, "A file already exists at the loaction.");
  EXPECT_EQ(error.code, -1);

  put("list/.git/x");
  put("list/sub/x");
  put("list/file");
  EXPECT_EQ(relative(QKFileManager::qk_subDirectoryOfDirectoryAtPath(kit::joinPath(root_, "list"))),
            (Files{"list/.git", "list/sub"}));
  EXPECT_TRUE(
      QKFileManager::qk_subDirectoryOfDirectoryAtPath(kit::joinPath(root_, "absent"), &error)
          .empty());
  EXPECT_EQ(error.domain, "posix");
}

TEST(QKBundleTest, FoldersOfTheHomeCarryOneSeparatorAndNoneAtTheEnd) {
  kit::testing::TestEnvironment env;
  const std::string home = env.homePath();
  EXPECT_EQ(QKBundle::qk_mainBundlePathForDocuments(), home + "/Documents");
  EXPECT_EQ(QKBundle::qk_mainBundlePathForDocuments() + "/" + "tollan.db",
            home + "/Documents/tollan.db");
  EXPECT_EQ(QKBundle::qk_mainBundlePathForCaches(), home + "/Library/Caches");
  EXPECT_EQ(QKBundle::qk_mainBundlePathForPreferences(), home + "/Library/Preferences");
  EXPECT_EQ(QKBundle::qk_mainBundlePathForTemp(), home + "/tmp");
  EXPECT_EQ(QKBundle::qk_pathForMainBoundlePath("a/b/"), home + "/a/b");
  EXPECT_EQ(QKBundle::qk_versionString(
                kit::Value{{"CFBundleShortVersionString", "2.1.4"}, {"CFBundleVersion", 37}}),
            "2.1.4.37");
}

}  // namespace
