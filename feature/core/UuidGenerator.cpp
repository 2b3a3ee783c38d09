#include "core/UuidGenerator.h"

UuidGenerator::UuidGenerator() : m_random(QRandomGenerator64::securelySeeded()) {}

QUuid UuidGenerator::next()
{
    const quint64 high = m_random.generate64();
    const quint64 low = m_random.generate64();
    // Version 4 in the high nibble of the third group, the variant's bits 10 in the
    // top of the fourth.
    return QUuid(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0FFF) | 0x4000),
                 uchar(((low >> 56) & 0x3F) | 0x80), uchar(low >> 48), uchar(low >> 40), uchar(low >> 32),
                 uchar(low >> 24), uchar(low >> 16), uchar(low >> 8), uchar(low));
}
