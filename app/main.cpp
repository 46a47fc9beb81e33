#include <exception>
#include <string>
#include <vector>

#include "app/commands.hpp"
#include "app/console.hpp"

// The only place that ends the process: with the status the command returned.
int main(int argc, char** argv) {
  // Nothing should throw this far; if something does, it ends as a failure with a message.
  try {
    const std::vector<std::string> words(argv, argv + argc);
    return app::Main(words);
  } catch (const std::exception& e) {
    app::Fatal(std::string("unexpected failure: ") + e.what());
  } catch (...) {
    app::Fatal("unexpected failure");
  }
  return 1;
}
