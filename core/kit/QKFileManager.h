#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The kit's file-manager error: `domain` is kQKFileManagerErrorDomain with
// code -1 for the kit's own refusals, "posix" with errno for the system's.
struct QKFileError {
  std::string domain;
  int code = 0;
  std::string description;
};

inline constexpr char kQKFileManagerErrorDomain[] = "org.tollan.qkkit.filemanager";

// Directory listings and sizes of the home folder's files. Paths are texts
// (the platform's file URLs are their paths here). Any thread.
struct QKFileManager {
  // The sandbox folders a sub-directory can be asked of (the user's domain).
  enum class SearchPathDirectory { kDocument, kLibrary, kCaches, kApplicationSupport };

  // Listing options, as the platform's bits.
  enum EnumerationOption : unsigned {
    kSkipsSubdirectoryDescendants = 1u << 0,
    kSkipsPackageDescendants = 1u << 1,  // No packages here: accepted and ignored.
    kSkipsHiddenFiles = 1u << 2,
  };

  // Told about an item that could not be read; the listing goes on whatever it answers.
  using ErrorHandler = std::function<bool(const std::string& path, const QKFileError& error)>;

  // The path of `component` below `directory` (the directory itself for an
  // empty component). nullopt with "A file already exists at the loaction."
  // when a non-directory is there, or with the system's error when `create`
  // is set and the folder cannot be made. Without `create` a folder that does
  // not exist is still answered.
  static std::optional<std::string> qk_subDirectoryURLWithPathComponent(
      const std::string& component, SearchPathDirectory directory, bool create,
      QKFileError* error = nullptr);

  // Full paths of the folders directly inside `path`, hidden ones too; empty
  // (with the system's error) when it cannot be listed.
  static std::vector<std::string> qk_subDirectoryOfDirectoryAtPath(const std::string& path,
                                                                   QKFileError* error = nullptr);

  // Every file (never a folder) below `directory`, sub-folders included unless
  // the options say otherwise, whose extension is in `extensions` (exact,
  // case-sensitive; an empty set keeps every file). Folders are listed before
  // their contents, names in byte order within a folder. Links are not followed.
  static std::vector<std::string> qk_filesInDirectory(const std::string& directory,
                                                      const std::set<std::string>& extensions,
                                                      unsigned options,
                                                      const ErrorHandler& errorHandler = nullptr);

  // 0 when nothing is there; a folder's total (as qk_sizeForDirectory); a
  // file's size. When the size cannot be read: -1 with `error` given, else 0.
  static int64_t qk_fileSizeForPath(const std::string& path, QKFileError* error = nullptr);

  // The bytes of every file below `path` and how many files and folders there
  // are. A path that is not a folder answers 0; with `error` given it also
  // answers "Given path is not a directory." and leaves the counts alone.
  // Items that cannot be read are skipped; the last such error is handed back.
  static int64_t qk_sizeForDirectory(const std::string& path, int32_t* fileCount = nullptr,
                                     int32_t* directoryCount = nullptr,
                                     QKFileError* error = nullptr);
};
