#include "app/command_tree.h"

#include "app/basins_command.h"
#include "app/collect_command.h"
#include "app/continue_command.h"
#include "app/explore_command.h"
#include "app/orbit_command.h"
#include "app/plot_command.h"
#include "app/sweep_command.h"
#include "app/verify_command.h"

namespace pendula {

CommandTree::CommandTree() {
  root.set_help_flag();
  // One command a line: once one is chosen, a later word that names another (plot orbit
  // FILE) is that command's argument, not a second command.
  root.require_subcommand(0, 1);
  root.allow_extras();
  // Repeated options are refused with a message of our own after the parse.
  root.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  interactive.addTo(root);
  addCollectCommand(root, action);
  addVerifyCommand(root, action);
  addSweepCommand(root, action);
  addPlotCommand(root, action);
  addOrbitCommand(root, action);
  addContinueCommand(root, action);
  addBasinsCommand(root, action);
  addExploreCommand(root, action);
}

}  // namespace pendula
