#pragma once

// Where a record stands: made but not handed to a context, inserted and waiting for a
// save, saved (also every fetched record), or deleted by a save.
enum class RecordState { new_, inserted, saved, deleted };
