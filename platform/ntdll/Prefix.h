// The two folders of the platform's state: the prefix (persistent: registry hives,
// drive map, services) and the runtime folder (sockets, named objects), both mode 0700.
#pragma once

#include <functional>
#include <string>

namespace platform {

// QUILLON_PREFIX, else $XDG_DATA_HOME/quillon, else ~/.local/share/quillon; created on
// first use. Empty when it cannot be created.
std::string PrefixDirectory();

// The prefix's folder of that name, made on first use: furnish fills a fresh folder
// beside it, which then takes the name whole, so no process sees the folder half made
// (when two make it at once, the first one's stays). Empty when it cannot be made.
std::string PrefixFolder(const std::string& name,
                         const std::function<bool(const std::string& folder)>& furnish);

// QUILLON_RUNTIME_DIR, else $XDG_RUNTIME_DIR/quillon, else /tmp/quillon-$UID; created
// with mode 0700 and refused (empty result) when it belongs to another user.
std::string RuntimeDirectory();

// The user's home folder ($HOME, else the password database).
std::string HomeDirectory();

// mkdir -p with the given mode for the folders it creates; false when it fails.
bool MakeDirectories(const std::string& path, unsigned mode);

}  // namespace platform
