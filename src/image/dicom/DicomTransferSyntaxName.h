#pragma once
// The one name of a transfer syntax in the program's texts, "<name> (<UID>)":
// the toolkit's name where it knows the syntax, else the name of a syntax
// defined since the toolkit was made (High-Throughput JPEG 2000, JPEG XL);
// the bare UID for any other.

#include <string>

std::string TransferSyntaxDisplayName(const std::string& uid);
