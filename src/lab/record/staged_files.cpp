// All of a run's files replaced together, or none.
#include "lab/record/staged_files.h"

#include "lab/base/lab_errors.h"

namespace pendula::lab {

namespace {

// "a", "a and b", "a, b and c", each in quotes.
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += inQuotes(names[i]);
  }
  return text;
}

// What the names show after files [0, failed) were committed and `failed` was not.
std::string outcome(const std::vector<StagedFile*>& files, std::size_t failed) {
  std::vector<std::string> replaced, kept;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i]->writtenInPlace()) continue;
    (i < failed ? replaced : kept).push_back(files[i]->name());
  }
  if (replaced.empty()) return "no file was replaced";
  return listed(replaced) + (replaced.size() == 1 ? " holds" : " hold") + " the new run, " +
         listed(kept) + (kept.size() == 1 ? " is" : " are") + " as before the run";
}

void abandonFrom(const std::vector<StagedFile*>& files, std::size_t first) {
  for (std::size_t i = first; i < files.size(); ++i) files[i]->abandon();
}

}  // namespace

void commitTogether(const std::vector<StagedFile*>& files) {
  for (StagedFile* file : files) {
    if (const int error = file->checkBeforeCommit(); error != 0) {
      abandonFrom(files, 0);
      throw FileError(fileProblem(file->name(), "write", error) + "; " + outcome(files, 0));
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    try {
      files[i]->commit();
    } catch (const FileError& error) {
      abandonFrom(files, i + 1);
      throw FileError(std::string(error.what()) + "; " + outcome(files, i));
    }
  }
}

}  // namespace pendula::lab
