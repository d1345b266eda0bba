// The main processor's dispatch and length tables, generated from the
// handler templates: constant data, ready before any code runs.
#include "cpu/cpu_ops.h"

QvlOpcodeHandler OpcodeTableSet[6][256] = QVL_OPCODE_TABLE_SET(QvlMainBinding);

const uint8_t OpcodeLengthTable[4][256] = {
    QVL_LEN256(true, true), QVL_LEN256(true, false), QVL_LEN256(false, true), QVL_LEN256(false, false)};
