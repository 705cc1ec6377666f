// The progress of a collection, the notices and the fast-forward mark as text for the
// terminal's title and status line.
#include "platform/terminal/terminal_status.h"

#include <cmath>
#include <vector>

#include "platform/shared/typed_characters.h"

namespace pendula {

namespace {

std::string twoDigits(std::int64_t value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

std::vector<std::string> partTexts(const StatusParts& parts) {
  std::vector<std::string> texts;
  if (parts.progress) texts.push_back(*parts.progress);
  if (parts.fastForward) texts.push_back("fast forward");
  if (parts.notice) texts.push_back(printableText(*parts.notice));
  return texts;
}

}  // namespace

std::string printableText(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    std::size_t length = 1;
    const Utf8Step step = decodeUtf8(text, at, c, length);
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    if (step == Utf8Step::Character && !control) {
      out.append(text.substr(at, length));
    } else {
      out += '?';
      if (step != Utf8Step::Character) length = 1;
    }
    at += length;
  }
  return out;
}

std::string clockText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t hours = seconds / 3600, minutes = seconds / 60 % 60;
  const std::string rest = twoDigits(seconds % 60);
  if (hours > 0) return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + rest;
  return std::to_string(minutes) + ":" + rest;
}

void CollectionProgress::passCompleted(const PassReport& report, Clock::time_point now) {
  const bool sameCollection = report.pointsToStore == pointsToStore_ &&
                              report.stepCount >= stepCount_ && intervalStartCount_ >= 0;
  stepCount_ = report.stepCount;
  pointsToStore_ = report.pointsToStore;
  if (pointsToStore_ == 0) {
    restart();
    return;
  }
  if (!sameCollection) {
    intervalStart_ = now;
    intervalStartCount_ = stepCount_;
    stepsPerSecond_ = 0;
    return;
  }
  const Clock::duration elapsed = now - intervalStart_;
  if (elapsed < kRateInterval) return;
  stepsPerSecond_ = static_cast<double>(stepCount_ - intervalStartCount_) /
                    std::chrono::duration<double>(elapsed).count();
  intervalStart_ = now;
  intervalStartCount_ = stepCount_;
}

void CollectionProgress::restart() {
  intervalStartCount_ = -1;
  stepsPerSecond_ = 0;
  if (pointsToStore_ == 0) stepCount_ = 0;
  pointsToStore_ = 0;
}

bool CollectionProgress::running() const {
  // The pass that reaches the last point ends the collection: the save dialog follows.
  return pointsToStore_ != 0 && intervalStartCount_ >= 0 && stepCount_ != pointsToStore_;
}

std::optional<std::string> CollectionProgress::text() const {
  if (!running()) return std::nullopt;
  std::string text =
      "collecting " + std::to_string(stepCount_) + " / " + std::to_string(pointsToStore_);
  const std::int64_t left = static_cast<std::int64_t>(pointsToStore_) - stepCount_;
  if (stepsPerSecond_ > 0 && left >= 0) {
    text +=
        ", " + clockText(static_cast<std::int64_t>(std::ceil(left / stepsPerSecond_))) + " left";
  }
  return text;
}

void Notices::add(std::string text, Clock::time_point now) {
  text_ = std::move(text);
  until_ = now + kShownFor;
}

std::optional<std::string> Notices::current(Clock::time_point now) const {
  if (text_.empty() || now >= until_) return std::nullopt;
  return text_;
}

std::string statusTitle(const std::string& programTitle, const StatusParts& parts) {
  std::string title = programTitle;
  for (const std::string& text : partTexts(parts)) title += (title.empty() ? "" : " - ") + text;
  return title;
}

std::string statusLine(const StatusParts& parts, int width) {
  std::string line;
  for (const std::string& text : partTexts(parts)) line += (line.empty() ? "" : "   ") + text;
  if (width <= 0) return "";
  // Cut at a character's start: notices may hold UTF-8 (a file name).
  std::size_t bytes = 0;
  for (int shown = 0; bytes < line.size(); ++bytes) {
    if ((static_cast<unsigned char>(line[bytes]) & 0xC0) == 0x80) continue;
    if (shown++ == width) break;
  }
  return line.substr(0, bytes);
}

}  // namespace pendula
