#pragma once

#include <string>

namespace invoice {

// A repository on the tracker, named by its owner and its name.
struct Repo {
  std::string Owner;  // user or organisation
  std::string Name;   // repository name ("repo")

  friend bool operator==(const Repo&, const Repo&) = default;
};

}  // namespace invoice
