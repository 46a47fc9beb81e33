#include <string>
#include <vector>

#include "cmd/hourbook/cmd.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv, argv + argc);
  return hourbook::Main(words);
}
