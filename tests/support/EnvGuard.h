// EnvGuard: changes environment variables for one test and puts back the
// previous values (or their absence) when destroyed.
#ifndef TESTS_SUPPORT_ENVGUARD_H
#define TESTS_SUPPORT_ENVGUARD_H

#include <string>
#include <vector>

class EnvGuard {
public:
  EnvGuard() = default;
  ~EnvGuard();
  EnvGuard(const EnvGuard &) = delete;
  EnvGuard &operator=(const EnvGuard &) = delete;

  void set(const std::string &name, const std::string &value);
  void unset(const std::string &name);

private:
  struct Saved {
    std::string name;
    bool wasSet;
    std::string value;
  };
  void save(const std::string &name);
  std::vector<Saved> saved;
};

#endif
