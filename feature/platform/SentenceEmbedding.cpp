#include "platform/SentenceEmbedding.h"

SentenceEmbedding::~SentenceEmbedding() = default;
