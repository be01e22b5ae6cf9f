#pragma once
// What the two cloud constraints share: holding counted objects.

// Holds the new object before letting the old one go: the getters hand out uncounted
// pointers, so the object set may be the one already held.
template <class T>
void QORReplaceHeld(T*& ioHeld, T* iNew) {
  if (iNew) iNew->AddRef();
  if (ioHeld) ioHeld->Release();
  ioHeld = iNew;
}
