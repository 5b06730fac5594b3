#include "support/EnvGuard.h"

#include <cstdlib>

EnvGuard::~EnvGuard() {
  // Restore in reverse order, so a variable changed twice gets its first value.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if (it->wasSet) {
      setenv(it->name.c_str(), it->value.c_str(), 1);
    } else {
      unsetenv(it->name.c_str());
    }
  }
}

void EnvGuard::save(const std::string &name) {
  const char *v = getenv(name.c_str());
  saved.push_back({name, v != nullptr, v ? v : ""});
}

void EnvGuard::set(const std::string &name, const std::string &value) {
  save(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void EnvGuard::unset(const std::string &name) {
  save(name);
  unsetenv(name.c_str());
}
