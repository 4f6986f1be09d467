/*
 * Looks up one entry of a tooth table by number.
 */
#include "database/DatabaseInterface.h"

bool TRQDatabaseInterface::IsToothNumberSet(const std::vector<unsigned int>& teeth, unsigned int number)
{
    // The size test must come first: with {0, 3}, number 1 gives true, 0 and 2 false.
    return number < teeth.size() && teeth[number] != 0;
}
