// Byte streams: compressed files, zip members, memory buffers and a counting
// sink share one interface so file code does not care where bytes live.
#pragma once
#include <cstdint>
#include <string>
#include <zlib.h>

class CStream {
 public:
  virtual ~CStream() {}
  // The next byte, or -1 at the end or on error.
  virtual int GetChar() = 0;
  // Up to size - 1 bytes of one line, terminated; null at the end.
  virtual char *GetLine(char *buffer, int size) = 0;
  // One line on the heap (release with free); null at the end.
  virtual char *ReadLineAlloc();
  virtual std::string ReadLineString(bool &eof);
  // Counts are >= 0; -1 reports an error.
  virtual int32_t Read(void *buffer, uint32_t size) = 0;
  virtual int32_t Write(const void *buffer, uint32_t size) = 0;
  virtual int32_t Tell() = 0;
  virtual int32_t Size() = 0;
  // origin 0 start, 1 current, 2 end.
  virtual int32_t Seek(int origin, int32_t offset) = 0;
  // Closes the underlying handle and destroys the stream.
  virtual void Close() = 0;
  // True once no byte is left to read.
  virtual bool AtEnd() = 0;
};

class CFileStream : public CStream {
 public:
  explicit CFileStream(gzFile handle) : Handle(handle) {}
  int GetChar() override;
  char *GetLine(char *buffer, int size) override;
  int32_t Read(void *buffer, uint32_t size) override;
  int32_t Write(const void *buffer, uint32_t size) override;
  int32_t Tell() override;
  int32_t Size() override;
  int32_t Seek(int origin, int32_t offset) override;
  void Close() override;
  bool AtEnd() override;
  // Why reading stopped short of the data's end: the file ended inside a
  // compressed stream or its data fail their check; null when nothing went
  // wrong.
  const char *ReadError();

 private:
  gzFile Handle;
};

#ifdef QVL_HAVE_MINIZIP
#include <unzip.h>

class CZipStream : public CStream {
 public:
  // For an archive whose current member is open for reading.
  explicit CZipStream(unzFile archive);
  int GetChar() override;
  char *GetLine(char *buffer, int size) override;
  int32_t Read(void *buffer, uint32_t size) override;
  int32_t Write(const void *buffer, uint32_t size) override;
  int32_t Tell() override;
  int32_t Size() override;
  int32_t Seek(int origin, int32_t offset) override;
  void Close() override;
  bool AtEnd() override;

 private:
  void Refill();
  unzFile Archive;
  uint8_t Buffer[1024];
  uint32_t Head;
  uint32_t BufferPosition;
  int32_t Fill;
  unz_file_pos DirectoryPosition;
};
#endif

class CMemoryStream : public CStream {
 public:
  CMemoryStream(uint8_t *buffer, uint32_t size);
  CMemoryStream(const uint8_t *buffer, uint32_t size);
  int GetChar() override;
  char *GetLine(char *buffer, int size) override;
  int32_t Read(void *buffer, uint32_t size) override;
  int32_t Write(const void *buffer, uint32_t size) override;
  int32_t Tell() override;
  int32_t Size() override;
  int32_t Seek(int origin, int32_t offset) override;
  // Releases the buffer (as an array) and destroys the stream.
  void Close() override;
  bool AtEnd() override;

 private:
  uint8_t *Buffer;
  uint32_t BufferSize;
  uint32_t Remaining;
  uint8_t *Current;
  uint8_t ReadOnly;
};

class CNullStream : public CStream {
 public:
  CNullStream() : Count(0) {}
  int GetChar() override;
  char *GetLine(char *buffer, int size) override;
  int32_t Read(void *buffer, uint32_t size) override;
  int32_t Write(const void *buffer, uint32_t size) override;
  int32_t Tell() override;
  int32_t Size() override;
  int32_t Seek(int origin, int32_t offset) override;
  void Close() override;
  bool AtEnd() override;

 private:
  int32_t Count;
};

// Opens a plain or gzip file; null on failure. End it with Close().
CFileStream *QvlOpenFileStream(const char *name, const char *mode);
CFileStream *QvlOpenFileStreamFd(int descriptor, const char *mode);
