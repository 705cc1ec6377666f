// The options of `pendula verify` and the run they ask for.
#include "app/verify_command.h"

#include <memory>
#include <string>

#include "app/subcommand.h"
#include "lab/verify/record_text.h"
#include "lab/verify/verify.h"

namespace pendula {

namespace {

struct VerifyStorage {
  std::string record;
  bool quiet = false;
};

}  // namespace

void addVerifyCommand(CLI::App& root, std::function<int()>& action) {
  CLI::App* command = root.add_subcommand(
      "verify", "run a collect or sweep record again and compare its files: identical or not");
  command->set_help_flag("-h,--help", "show the options of verify");
  command->allow_extras();
  auto storage = std::make_shared<VerifyStorage>();
  command
      ->add_option("RECORD", storage->record,
                   "the run record written by collect --record or sweep --record: a regular "
                   "file of at most " +
                       std::to_string(lab::kMaxRecordBytes >> 20) + " MiB, nested at most " +
                       std::to_string(lab::kMaxRecordDepth) + " levels deep")
      ->required();
  command->add_flag("--quiet", storage->quiet, "no progress line on stderr");
  command->callback([storage, &action] {
    action = [storage] { return lab::runVerify(storage->record, storage->quiet); };
  });
}

}  // namespace pendula
