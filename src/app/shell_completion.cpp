#include "app/shell_completion.h"

#include <sstream>
#include <vector>

namespace pendula {
namespace {

// The words a bash function needs for one command (or the root).
struct CompletionWords {
  std::string options;  // every option name
  std::string files;    // options whose value is a file name
  std::string valued;   // options that take a value of another kind
  std::vector<std::pair<std::string, std::string>> choices;  // option -> its alternatives
};

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

void append(std::string& words, const std::string& word) {
  if (!words.empty()) words += ' ';
  words += word;
}

std::vector<std::string> namesOf(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& name : option.get_snames()) names.push_back("-" + name);
  for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
  return names;
}

CompletionWords wordsOf(const CLI::App& command) {
  CompletionWords words;
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_positional()) continue;
    const std::string type = option->get_type_name();
    const bool takesValue = option->get_expected_max() != 0;
    for (const std::string& name : namesOf(*option)) {
      append(words.options, name);
      if (!takesValue) continue;
      if (type.find("FILE") != std::string::npos) {
        append(words.files, name);
      } else if (type.find('|') != std::string::npos) {
        words.choices.emplace_back(name, replaced(type, '|', ' '));
      } else {
        append(words.valued, name);
      }
    }
  }
  return words;
}

// One arm of the case over the command: the variables the completion function reads.
void writeArm(std::ostream& out, const std::string& pattern, const CompletionWords& words) {
  out << "    " << pattern << ")\n"
      << "      options='" << words.options << "'\n"
      << "      files='" << words.files << "'\n"
      << "      valued='" << words.valued << "'\n"
      << "      case $prev in\n";
  for (const auto& [name, alternatives] : words.choices) {
    out << "        " << name << ") COMPREPLY=($(compgen -W '" << alternatives
        << "' -- \"$cur\")); return ;;\n";
  }
  out << "      esac\n"
      << "      ;;\n";
}

}  // namespace

std::string bashCompletion(const CLI::App& root) {
  std::string commands;
  for (const CLI::App* command : root.get_subcommands({})) append(commands, command->get_name());

  std::ostringstream out;
  out << "# bash completion for " << root.get_name()
      << ", made from the program's own option tables.\n"
      << "_" << root.get_name() << "() {\n"
      << "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      << "  local command='' word options files valued\n"
      << "  for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
      << "    case $word in " << replaced(commands, ' ', '|') << ") command=$word; break ;; esac\n"
      << "  done\n"
      << "  case $command in\n";
  for (const CLI::App* command : root.get_subcommands({})) {
    writeArm(out, command->get_name(), wordsOf(*command));
  }
  writeArm(out, "*", wordsOf(root));
  out << "  esac\n"
      << "  if [[ \" $files \" == *\" $prev \"* ]]; then\n"
      << "    COMPREPLY=($(compgen -f -- \"$cur\")); return\n"
      << "  fi\n"
      << "  if [[ $cur == -* ]]; then\n"
      << "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\")); return\n"
      << "  fi\n"
      << "  if [[ \" $valued \" == *\" $prev \"* ]]; then COMPREPLY=(); return; fi\n"
      << "  if [[ -z $command ]]; then\n"
      << "    COMPREPLY=($(compgen -W '" << commands << "' -- \"$cur\")); return\n"
      << "  fi\n"
      << "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      << "}\n"
      << "complete -o filenames -F _" << root.get_name() << " " << root.get_name() << "\n";
  return out.str();
}

}  // namespace pendula
