#pragma once

#include <string>

namespace platform::host {

class DatabaseStore;
class NotificationStore;

// The notification queue and the object-store databases of the demo
// device: the same content on every machine, made to give the
// notification queue and the database browser something of every kind.
class DemoStores {
 public:
  [[nodiscard]] static bool AddNotifications(const NotificationStore& store, std::string* error);
  [[nodiscard]] static bool AddDatabases(const DatabaseStore& store, std::string* error);
};

}  // namespace platform::host
