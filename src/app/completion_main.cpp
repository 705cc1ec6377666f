// Prints the bash completion script of the pendula command line; the build runs it to
// make the installed completion file.
#include <iostream>

#include "app/command_tree.h"
#include "app/shell_completion.h"

int main() {
  const pendula::CommandTree tree;
  std::cout << pendula::bashCompletion(tree.root);
  return std::cout.good() ? 0 : 1;
}
