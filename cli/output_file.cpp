#include "cli/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace truv {

namespace {

std::string reason_of(int error) { return std::strerror(error); }

// Writes all of `data` to the descriptor; false with errno set on failure.
bool write_all_to(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Where an output lands: the file's device and inode, or for a file still
// to be made its folder's and its name.
struct Place {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;
  bool device = false;  // a terminal or another character device
  bool operator==(const Place& o) const { return dev == o.dev && ino == o.ino && name == o.name; }
};

Place place_of(const struct stat& st) { return Place{st.st_dev, st.st_ino, {}, S_ISCHR(st.st_mode)}; }

// The file an open descriptor of the program leads to, if it is open.
std::optional<Place> place_of_descriptor(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return place_of(st);
}

std::optional<Place> place_of_path(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return place_of(st);
  return std::nullopt;
}

// A file not made yet: two outputs may still name the same one.
Place place_of_new_file(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  Place p;
  p.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (const auto f = place_of_path(folder)) {
    p.dev = f->dev;
    p.ino = f->ino;
  } else {
    p.name = path;  // no such folder: the write fails on its own
  }
  return p;
}

}  // namespace

std::variant<CheckedOutputs, std::string> check_outputs(const std::vector<OutputRequest>& requests,
                                                        const std::string& deck_path) {
  CheckedOutputs checked;
  for (const OutputRequest& r : requests) {
    if (r.path == "-") checked.report_to_stdout = false;
  }
  const std::optional<Place> in = place_of_descriptor(STDIN_FILENO);
  const std::optional<Place> out = place_of_descriptor(STDOUT_FILENO);
  const std::optional<Place> err = place_of_descriptor(STDERR_FILENO);
  const std::optional<Place> deck = deck_path.empty() ? in : place_of_path(deck_path);
  const std::string deck_words =
      deck_path.empty() ? "the input deck (read from standard input)" : "the input deck";

  std::vector<std::pair<Place, const OutputRequest*>> taken;
  for (const OutputRequest& r : requests) {
    const auto refused = [&](const std::string& why) { return r.option + " '" + r.path + "' " + why; };
    const std::optional<Place> existing = r.path == "-" ? out : place_of_path(r.path);
    Place place = existing ? *existing : r.path == "-" ? Place{0, 0, "-"} : place_of_new_file(r.path);
    for (const auto& [other, request] : taken) {
      // On a device nothing is lost, but the report's place is taken once.
      const bool in_report_place = r.path == "-" || request->path == "-";
      if (other == place && (!place.device || in_report_place)) {
        return refused("and " + request->option + " '" + request->path + "' are the same file");
      }
    }
    taken.emplace_back(place, &r);
    CheckedOutput output{r.option, r.path, false};
    if (r.path == "-") {
      output.to_stdout = true;
    } else if (existing) {
      const auto is = [&](const std::optional<Place>& p) { return p && *p == place; };
      output.to_stdout = is(out);
      // Writing to a terminal (or /dev/null) destroys nothing.
      if (!place.device) {
        if (is(deck)) return refused("is " + deck_words + "; it would be overwritten");
        if (is(in)) return refused("is standard input; it cannot also be an output");
        if (is(err)) return refused("is standard error, where the messages go");
        if (output.to_stdout && checked.report_to_stdout) {
          return refused("is standard output, where the report goes (" + r.option +
                         " - writes it in place of the report)");
        }
      }
    }
    checked.outputs.push_back(output);
  }
  return checked;
}

std::string write_output(const CheckedOutput& output, std::string_view data,
                         const std::string& what, std::FILE* stream) {
  if (!output.to_stdout) return write_file_whole(output.path, data, what);
  const bool ok = (data.empty() || std::fwrite(data.data(), 1, data.size(), stream) == data.size()) &&
                  std::fflush(stream) == 0 && !std::ferror(stream);
  if (ok) return {};
  const int e = errno;
  return "cannot write " + what + " to standard output" + (e != 0 ? ": " + reason_of(e) : "");
}

std::string write_file_whole(const std::string& path, std::string_view data,
                             const std::string& what) {
  // The file a link leads to is the one replaced, in its own folder.
  std::string target = path;
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return "cannot write " + what + " '" + path + "': it is a folder";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return "cannot create " + what + " '" + path + "': " + reason_of(errno);
    const bool ok = write_all_to(fd, data);
    const int e = errno;
    if (::close(fd) != 0 || !ok) return "cannot write " + what + " '" + path + "': " + reason_of(ok ? errno : e);
    return {};
  }
  if (exists) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  // The permissions a newly created file would get, or those of the file
  // it replaces.
  mode_t mode = 0;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
#ifdef O_TMPFILE
  // A new file, where the file system allows: written unnamed and linked
  // under its name only when complete, so it never has a temporary name
  // and a run killed half-way leaves nothing behind.  Any failure to link
  // (no /proc, the name taken meanwhile) falls back to the named way.
  if (!exists) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (!write_all_to(fd, data)) {
        const int e = errno;
        ::close(fd);
        return "cannot write " + what + " '" + path + "': " + reason_of(e);
      }
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      const bool linked =
          ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
      if (::close(fd) != 0 && linked) {
        const int close_error = errno;
        ::unlink(target.c_str());
        return "cannot write " + what + " '" + path + "': " + reason_of(close_error);
      }
      if (linked) return {};
    }
  }
#endif
  // A short fixed-length name, not one made from the target's: a target
  // name at the file system's limit must still have room for its temporary
  // file.  Twelve bytes fit every POSIX file system (at least fourteen).
  std::string temp = (slash == std::string::npos ? std::string() : folder) + ".truv.XXXXXX";
  std::vector<char> buf(temp.begin(), temp.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());
  if (fd < 0) return "cannot create " + what + " '" + path + "': " + reason_of(errno);
  temp = buf.data();
  bool ok = ::fchmod(fd, mode) == 0 && write_all_to(fd, data);
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return "cannot write " + what + " '" + path + "': " + reason_of(e);
  }
  return {};
}

}  // namespace truv
