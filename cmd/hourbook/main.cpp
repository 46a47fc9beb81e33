#include <exception>
#include <string>
#include <vector>

#include "cmd/hourbook/cmd.hpp"
#include "platform/fatal.hpp"

int main(int argc, char** argv) {
  // Nothing should throw this far; if something does, it ends as a failure with a message.
  try {
    const std::vector<std::string> words(argv, argv + argc);
    return hourbook::Main(words);
  } catch (const std::exception& e) {
    platform::Fatal(std::string("unexpected failure: ") + e.what(), 1);
  } catch (...) {
    platform::Fatal("unexpected failure", 1);
  }
}
