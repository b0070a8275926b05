/*
 * Picks a character from the screen reading and has pc_character make it a key.
 */
#include "platform/keys/pointer.h"

#include "platform/keys/pc_keys.h"

namespace platform::keys {

std::optional<PcKey> key_for_pointer(const ScreenReading& reading, CellPosition cell) {
  // Must precede the answers test, or an empty screen without answers would give Space.
  if (reading.text_rows.empty()) return std::nullopt;
  if (reading.answers.empty()) return pc_character(' ', {});
  if (const AnswerRow* answer = reading.answer_on_row(cell.row)) {
    return pc_character(static_cast<std::uint8_t>('0' + answer->number), {});
  }
  return std::nullopt;
}

}  // namespace platform::keys
