// An iterator is the complete list of candidate paths, made when it is created: the name
// may be freed at once, and the directory is read only once.
#include <zinvalue/services/namefold.h>

#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct nf_iter {
  std::vector<std::string> paths;
  size_t next = 0;
  // Why there are no paths at all (ENOENT, or why the directory could not be read); a
  // caller that reports the error number after the first nf_next then tells the truth.
  int none_error = 0;
};

namespace {

struct SplitName {
  std::string directory;  // as written, with its trailing '/', or empty
  std::string last;
};

SplitName split(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return {"", name};
  return {std::string(name, slash + 1), slash + 1};
}

// Entries of the directory that equal the last component without regard to case: the
// exact one first, the others in byte order. A directory that cannot be read has none, and
// *error says why.
std::vector<std::string> matching_entries(const SplitName& name, int* error) {
  std::vector<std::string> found;
  *error = ENOENT;
  DIR* dir = opendir(name.directory.empty() ? "." : name.directory.c_str());
  if (dir == nullptr) {
    *error = errno;
    return found;
  }
  bool exact = false;
  while (const dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.last.c_str()) != 0) continue;
    if (name.last == entry->d_name)
      exact = true;
    else
      found.push_back(entry->d_name);
  }
  closedir(dir);
  std::sort(found.begin(), found.end());  // std::string orders by unsigned byte
  if (exact) found.insert(found.begin(), name.last);
  return found;
}

nf_iter* existing(const char* name) {
  SplitName parts = split(name);
  auto iter = std::make_unique<nf_iter>();
  int error = 0;
  for (const std::string& entry : matching_entries(parts, &error)) iter->paths.push_back(parts.directory + entry);
  if (iter->paths.empty()) {
    iter->none_error = error;
    errno = error;
  }
  return iter.release();
}

// A file that READ would find is the one written: otherwise, with only DATA.TXT on disk,
// WRITE would make data.txt beside it and a later READ would still open the stale one.
nf_iter* newfile(const char* name) {
  SplitName parts = split(name);
  int error = 0;
  for (const std::string& entry : matching_entries(parts, &error)) {
    std::string path = parts.directory + entry;
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;  // no file to write
    auto iter = std::make_unique<nf_iter>();
    iter->paths.push_back(std::move(path));
    return iter.release();
  }
  for (char& c : parts.last) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  auto iter = std::make_unique<nf_iter>();
  iter->paths.push_back(parts.directory + parts.last);
  if (iter->paths.front() != name) iter->paths.push_back(name);
  return iter.release();
}

}  // namespace

extern "C" {

nf_iter* nf_existing(const char* name) noexcept {
  if (name == nullptr) return nullptr;
  try {
    return existing(name);
  } catch (...) {  // an exhausted heap: no iterator, which callers already handle
    return nullptr;
  }
}

nf_iter* nf_newfile(const char* name) noexcept {
  if (name == nullptr) return nullptr;
  try {
    return newfile(name);
  } catch (...) {
    return nullptr;
  }
}

const char* nf_next(nf_iter* iter) noexcept {
  if (iter != nullptr && iter->paths.empty() && iter->none_error != 0) errno = iter->none_error;
  if (iter == nullptr || iter->next >= iter->paths.size()) return nullptr;
  return iter->paths[iter->next++].c_str();
}

void nf_destroy(nf_iter* iter) noexcept { delete iter; }

}  // extern "C"
