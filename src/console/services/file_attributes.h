// The extended attributes of a file (its access ACL among them), which a new file that
// takes the old one's name must carry to be all the old one was.
#pragma once

namespace velk {

// Makes the new file's extended attributes those of the old one: each copied, any the new
// file got that the old one lacks (from a folder's default ACL, say) removed. False when one
// cannot be copied or removed.
bool CopyExtendedAttributes(int from, int to);

}  // namespace velk
