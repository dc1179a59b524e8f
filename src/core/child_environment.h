#pragma once
#include <string>
#include <vector>

// The environment a started program gets: this process's own, with some variables set.
namespace velmora::child_environment {

// Every "NAME=value" of this process's environment but those whose name `set` gives a value
// of its own, followed by `set`.
std::vector<std::string> with(const std::vector<std::string>& set);

// The entries as execve takes them: pointers into `entries`, ended by a null pointer.
std::vector<char*> pointers(std::vector<std::string>& entries);
}  // namespace velmora::child_environment
